/*
 * Checks the parts of the hand-off address: sanitize_next cuts a wanted address down to a path on
 * the same site, percent_encode escapes text for a query, and session_url joins the platform
 * origin, the ticket and the encoded path.
 */
#include "shared-signin/src/url/hand_off_address.h"

#include <gtest/gtest.h>

#include "tq/settings.h"

namespace tq::signin {
namespace {

TEST(SanitizeNext, KeepsOnlyTheSameSitePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14",
       "/app/tessolin?standalone=1&sv=1.0.0.14"},
      {"", "/"},
      {"     ", "/"},
      {"x://y", "/"},
      {"x://y?q=1", "/?q=1"},
      {"x://y#f", "/#f"},
      {"?q", "/?q"},
      {"a/b", "/b"},
      {"//x/y", "/x/y"},
      {"///x", "/x"},
      {"//", "/"},
      {"x://y//z", "/z"},
      {"file:///x", "/x"},
      {"/a?next=x://b/c", "/c"},
      {"  /p  ", "/p"},
      {"\xe2\x80\x83/p\xe3\x80\x80", "/p"},  // em space, ideographic space
      {"x://y/a\\b//c", "/a\\b//c"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_next(input), expected) << input;
}

TEST(PercentEncode, KeepsUnreservedBytesOnly) {
  EXPECT_EQ(percent_encode("/app/tessolin?standalone=1&sv=1.0.0.14"),
            "%2Fapp%2Ftessolin%3Fstandalone%3D1%26sv%3D1.0.0.14");
  // A space becomes %20, not a plus, and each byte of a multi-byte character is escaped by itself.
  EXPECT_EQ(percent_encode("a b~+=&?#%\xc3\xa9"), "a%20b~%2B%3D%26%3F%23%25%C3%A9");
  EXPECT_EQ(percent_encode("AZaz09-._~"), "AZaz09-._~");
}

TEST(SessionUrl, CarriesTicketThenNext) {
  EXPECT_EQ(session_url("Tk-._~0123456789ab", "/app/x?a=1"),
            std::string(settings::kPlatformOrigin) +
                "/api/sso/session?ticket=Tk-._~0123456789ab&next=%2Fapp%2Fx%3Fa%3D1");
}

}  // namespace
}  // namespace tq::signin
