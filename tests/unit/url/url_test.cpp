/*
 * Parses addresses and checks the accessors of the result, or that no result comes back. The tests
 * go from one ordinary address through host forms and null against empty parts to damaged and very
 * large input. At those sizes, deep recursion or steeply growing cost would show as a crash or a
 * hang.
 */
#include "platform/url/url.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::weburl {
namespace {

TEST(Url, AccessorsOfAPlatformAddress) {
  auto url = parse("https://App.Tamvo.example:443/api/sso/session?ticket=abc&next=%2F#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://app.tamvo.example/api/sso/session?ticket=abc&next=%2F#top");
  EXPECT_EQ(url->origin(), "https://app.tamvo.example");
  EXPECT_EQ(url->host_text(), "app.tamvo.example");
  EXPECT_EQ(url->port(), "");
  // -1 stands for no stored port, here because 443 is the default for https.
  EXPECT_EQ(url->port_number(), -1);
  EXPECT_EQ(url->search(), "?ticket=abc&next=%2F");
  EXPECT_EQ(url->hash(), "#top");
}

TEST(Url, HostForms) {
  struct Case {
    const char* input;
    const char* host_text;
  };
  // In "0x7f.1" the first part is hexadecimal 127 and the last part fills the remaining three
  // bytes, giving 127.0.0.1.
  const Case cases[] = {
      {"https://B\xC3\xBC"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
      {"http://a.b-.c/", "a.b-.c"},   // hyphen rules are off
      {"foo://Host%41/", "Host%41"},  // opaque hosts keep case and escapes
  };
  for (const auto& c : cases) {
    auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->host_text(), c.host_text) << c.input;
  }
}

TEST(Url, NullQueryAndFragmentDifferFromEmptyOnes) {
  auto with = parse("http://a/?#");
  auto without = parse("http://a/");
  ASSERT_TRUE(with && without);
  EXPECT_TRUE(with->has_query() && with->has_fragment());
  // search() leaves out a lone "?", so has_query() is what tells an empty query from none.
  EXPECT_EQ(with->search(), "");
  EXPECT_FALSE(without->has_query() || without->has_fragment());
}

TEST(Url, BadInputFailsCleanlyOrGivesAResult) {
  // Ill-formed UTF-8 is read as U+FFFD, as a browser decodes bytes.
  auto bad_utf8 = parse("http://a/\xFF\xC0x?\xE2\x82");
  ASSERT_TRUE(bad_utf8);
  EXPECT_EQ(bad_utf8->href(), "http://a/%EF%BF%BD%EF%BF%BDx?%EF%BF%BD");
  // The replacement character is percent-encoded in a path but refused in this host.
  EXPECT_FALSE(parse("http://\xFF/"));

  std::string huge = "https://a.example/" + std::string(1 << 20, 'x');
  auto big = parse(huge);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->pathname().size(), (1u << 20) + 1);

  std::string deep = "https://a.example/";
  for (int i = 0; i < 100000; ++i) deep += "%25";
  auto escaped = parse(deep);
  ASSERT_TRUE(escaped);
  // Escapes are kept as written, neither decoded nor encoded again.
  EXPECT_EQ(escaped->href(), deep);

  std::string long_host = "https://" + std::string(1 << 20, 'a') + "/";
  auto host = parse(long_host);  // no DNS length rule
  ASSERT_TRUE(host);

  std::string dots(1 << 20, '.');
  EXPECT_TRUE(parse("https://a" + dots + "/"));
  EXPECT_FALSE(parse("http://[" + std::string(1 << 20, ':') + "]/"));
  EXPECT_FALSE(parse(std::string(1 << 20, '\0')));
  // A last label made of digits makes the host an IPv4 address, and this number is far too large
  // for one; it must fail instead of wrapping round.
  EXPECT_FALSE(parse("http://1." + std::string(1 << 20, '9') + "/"));
}

}  // namespace
}  // namespace tq::weburl
