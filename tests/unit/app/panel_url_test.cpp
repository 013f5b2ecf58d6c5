/*
 * Checks that choose_panel_url returns an accepted argument unchanged and falls back to kPanelUrl
 * for the rest, and pins the text of kPanelUrl.
 */
#include "src/main/panel_url.h"

#include <gtest/gtest.h>

namespace tq::app {
namespace {

TEST(ChoosePanelUrl, OnlyAnHttpsAddressOnThePanelHostReplacesThePanel) {
  struct Case {
    std::optional<std::string_view> argument;
    std::string expected;
  };
  // The whole host is compared: a prefix match would let "app.tamvo.example.evil" in, and a suffix
  // match "sub.app.tamvo.example". User info and port do not count as host.
  const Case cases[] = {
      {std::nullopt, kPanelUrl},
      {"https://app.tamvo.example/app/other?x=1#y", "https://app.tamvo.example/app/other?x=1#y"},
      {"https://app.tamvo.example:8443/x", "https://app.tamvo.example:8443/x"},  // port free
      {"HTTPS://app.tamvo.example/a", "HTTPS://app.tamvo.example/a"},            // kept as given
      {"https://APP.Tamvo.Example/a", "https://APP.Tamvo.Example/a"},
      {"https://user:pw@app.tamvo.example/", "https://user:pw@app.tamvo.example/"},
      {"http://app.tamvo.example/a", kPanelUrl},
      {"https://evil.example/a", kPanelUrl},
      {"https://sub.app.tamvo.example/a", kPanelUrl},
      {"https://tamvo.example/a", kPanelUrl},
      {"https://app.tamvo.example.evil/", kPanelUrl},
      {"app.tamvo.example/a", kPanelUrl},
      {"not a url", kPanelUrl},
      {"--tamvo-signin-state=1", kPanelUrl},
      {"", kPanelUrl},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_panel_url(c.argument), c.expected) << c.argument.value_or("(none)");
  }
}

TEST(ChoosePanelUrl, ThePanelAddressIsTheOriginWithThePanelPath) {
  // Written out in full because the table above compares fallbacks with kPanelUrl itself and would
  // not notice a change to it.
  EXPECT_EQ(kPanelUrl, "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14");
}

}  // namespace
}  // namespace tq::app
