/*
 * Runs the access check on the application's own table, built from the embedded assets, and on
 * tables a test copies or makes by hand. The check helper turns the texts of a row into one call,
 * so each row of the large case table states one rule, and refused rows also pin the error text.
 * The tests that alter a table reach what the shared one does not show: a denied name and an entry
 * for webview labels. The pattern tests need no table, as they compile an origin text and match it
 * against a parsed address.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "platform/shell/access_check.h"
#include "platform/url/url.h"
#include "tq/settings.h"

namespace tq::shell {
namespace {

// The context is built on the first call and then shared, since a function-local static is
// initialised once. If the build fails, the throw carries the builder's message into the failing
// test, and the next call tries again. The reference is const, so a test that wants another table
// has to copy it.
const AppContext& app_context() {
  static const AppContext context = [] {
    auto built = context::build_app_context(context::embedded_assets());
    if (!built) throw std::runtime_error(built.error().message);
    return std::move(*built);
  }();
  return context;
}

const std::string kOrigin = settings::kPlatformOrigin;
const std::string kDomain = settings::kPlatformDomain;
const std::string kPanel = kOrigin + "/app/tessolin?standalone=1&sv=1.0.0.14";
// The panel address sits percent-encoded inside `next`. Its ampersand is written %26, which keeps
// `sv` part of `next`; a plain one would end `next` and start another parameter of the outer
// address. The inner host is written out, so it does not follow a change of kOrigin.
const std::string kHandOff =
    kOrigin + "/api/sso/session?ticket=t1&next=" +
    "https%3A%2F%2Fapp.tamvo.example%2Fapp%2Ftessolin%3Fstandalone%3D1%26sv%3D1.0.0.14";

// Local content when `address` is empty.
std::expected<void, std::string> check(std::string_view command, std::string_view window,
                                       const std::string& address, std::string_view webview = "") {
  // A row names a webview only when its label differs from the window's.
  if (webview.empty()) webview = window;
  if (address.empty())
    return check_access(app_context().access, command, window, webview, LocalContent{});
  auto url = weburl::parse(address);
  // Throwing keeps a mistyped address from passing as a refusal in a row that expects one.
  if (!url) throw std::runtime_error("test address does not parse: " + address);
  // The check gets a reference to the parsed address, so `url` has to live until the call returns.
  return check_access(app_context().access, command, window, webview, std::cref(*url));
}

struct Case {
  std::string command;
  std::string window;
  std::string address;  // empty: local content
  bool admitted;
  std::string webview = "";
};

TEST(AccessCheck, AdmitsTheGrantedWindowsAndPagesOnly) {
  // Near misses stand beside the admitted values. "tamvo-battle-" passes with nothing after the
  // hyphen while "tamvo-battle" fails, and "Main" fails because case counts. For pages, "a.b."
  // before the domain passes, the bare domain does not, and "evil" joined to it without a dot does
  // not either.
  const Case cases[] = {
      // The main window on the panel and on the hand-off address.
      {"tamvo_open_window", "main", kPanel, true},
      {"tamvo_signin_mint", "main", kHandOff, true},
      {"plugin:window|title", "main", kPanel, true},
      // The fallback label of a window opened without a usable one.
      {"tts_speak", "tamvo-game", kPanel, false},
      {"tamvo_window_ctl", "tamvo-game", kPanel, false},
      {"tts_speak", "tamvo-game", "", false},
      // A webview label cannot stand in for the window label: no entry names webviews.
      {"tts_speak", "tamvo-game", kPanel, false, "main"},
      // Globs over labels.
      {"tamvo_window_ctl", "tamvo-battle-", kPanel, true},
      {"tamvo_window_ctl", "tamvo-battle-7", kPanel, true},
      {"tamvo_window_ctl", "private-", kPanel, true},
      {"tamvo_window_ctl", "private-x", kPanel, true},
      {"tamvo_window_ctl", "tamvo-battle", kPanel, false},
      {"tamvo_window_ctl", "private", kPanel, false},
      {"tamvo_window_ctl", "Main", kPanel, false},
      {"tamvo_window_ctl", "main2", kPanel, false},
      {"tamvo_window_ctl", "", kPanel, false},
      // Pages.
      {"tamvo_app_ready", "main", "http://app." + kDomain + "/app/tessolin", false},
      {"tamvo_app_ready", "main", "https://" + kDomain + "/", false},
      {"tamvo_app_ready", "main", "https://a.b." + kDomain + "/x?y#z", true},
      {"tamvo_app_ready", "main", settings::kSiblingOrigin + std::string("/play"), true},
      {"tamvo_app_ready", "main", "https://evil.test/", false},
      {"tamvo_app_ready", "main", "https://evil" + kDomain + "/", false},
      {"tamvo_app_ready", "main", "https://app." + kDomain + ".evil.test/", false},
      {"tamvo_app_ready", "main", "wss://app." + kDomain + "/", false},
      {"tamvo_app_ready", "main", "about:blank", false},
      // No port written: the default port only.
      {"tamvo_app_ready", "main", "https://app." + kDomain + ":443/", true},
      {"tamvo_app_ready", "main", "https://app." + kDomain + ":8443/", false},
      // User information is not part of an origin.
      {"tamvo_app_ready", "main", "https://u:p@app." + kDomain + "/", true},
      // Local content in an admitted window, and in one that is not.
      {"tamvo_gate_open", "main", "", true},
      {"plugin:event|listen", "private-1", "", true},
      {"tamvo_gate_open", "tamvo-game", "", false},
      // Commands outside the table.
      {"plugin:window|set_title", "main", kPanel, false},
      {"plugin:window|set_title", "main", "", false},
      {"plugin:tray|set_title", "main", kPanel, true},
      {"plugin:window|toggle_maximize", "main", kPanel, false},
      {"qeno_devtools", "main", kPanel, true},
      {"qeno_private_window", "main", kPanel, true},
      {"qeno_set_options", "private-9", "", true},
      {"tamvo_unknown", "main", kPanel, false},
      {"window|title", "main", kPanel, false},
      {"", "main", kPanel, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} in \"{}\" on \"{}\"", c.command, c.window, c.address));
    auto result = check(c.command, c.window, c.address, c.webview);
    EXPECT_EQ(result.has_value(), c.admitted);
    // error() may be read only when there is no value, hence the guard. The text repeats the
    // command as sent, so the empty command gives "Command  not allowed by ACL" with two spaces.
    if (!result) {
      EXPECT_EQ(result.error(), fmt::format("Command {} not allowed by ACL", c.command));
    }
  }
}

TEST(AccessCheck, ADeniedNameIsRefusedWhateverAllowsIt) {
  AccessTable table = app_context().access;
  auto url = weburl::parse(kPanel);
  ASSERT_TRUE(url);
  // The same call has to pass before the change, so that the later refusal can come only from the
  // denied name.
  ASSERT_TRUE(check_access(table, "tts_stop", "main", "main", std::cref(*url)));
  // The allowed entries stay in place and the denied name has an empty entry list: its presence
  // alone refuses the command.
  table.denied.emplace("tts_stop", std::vector<AccessEntry>{});
  EXPECT_EQ(check_access(table, "tts_stop", "main", "main", std::cref(*url)).error(),
            "Command tts_stop not allowed by ACL");
}

TEST(AccessCheck, AWebviewLabelAdmitsWhereAnEntryNamesWebviews) {
  AccessTable table;
  // With no window globs in the entry, the webview glob is the only label rule that can admit a
  // caller.
  AccessEntry entry{.context = {PageContext::Local{}},
                    .windows = {},
                    .webviews = {weburl::Glob("side-*")},
                    .scope_id = std::nullopt};
  table.allowed["tts_stop"].push_back(std::move(entry));
  EXPECT_TRUE(check_access(table, "tts_stop", "tamvo-game", "side-1", LocalContent{}));
  // Swapping the labels shows that a webview glob is not tried on the window label, even when the
  // text would match.
  EXPECT_FALSE(check_access(table, "tts_stop", "side-1", "tamvo-game", LocalContent{}));
}

TEST(OriginPattern, AdmitsEveryPathQueryAndFragmentOfItsOrigin) {
  struct OriginCase {
    std::string_view origin;
    std::string_view address;
    bool matches;
  };
  // The star spans dots, so *.example takes x.y.example, but the dot before "example" must be
  // there. A pattern without a port means 443 for https: it refuses 444, and a pattern with 444
  // refuses an address without a port.
  const OriginCase cases[] = {
      {"https://a.example", "https://a.example/", true},
      {"https://a.example", "https://a.example/deep/path?q=1#frag", true},
      {"https://a.example/", "https://a.example/deep?q", true},
      // An empty query or fragment, written or implied, is any.
      {"https://a.example/?", "https://a.example/x?q=1", true},
      {"https://a.example/?#", "https://a.example/x?q=1#f", true},
      {"https://a.example#", "https://a.example/x?q=1#f", true},
      {"https://a.example", "https://a.example:444/", false},
      {"https://a.example:444", "https://a.example:444/x", true},
      {"https://a.example:444", "https://a.example/x", false},
      {"https://*.example", "https://x.y.example/", true},
      {"https://*.example", "https://example/", false},
      // A path that is written is kept.
      {"https://a.example/app/*", "https://a.example/app/x", true},
      {"https://a.example/app/*", "https://a.example/other", false},
  };
  for (const OriginCase& c : cases) {
    SCOPED_TRACE(fmt::format("{} ~ {}", c.origin, c.address));
    auto pattern = compile_origin_pattern(c.origin);
    // A fatal assertion, because the pattern is dereferenced below.
    ASSERT_TRUE(pattern);
    auto url = weburl::parse(c.address);
    ASSERT_TRUE(url);
    EXPECT_EQ(pattern->matches(*url), c.matches);
  }
}

TEST(OriginPattern, ReportsATextThatDoesNotCompile) {
  for (std::string_view text : {"https://a.example/(", "https://{a.example", "not a pattern ("}) {
    EXPECT_FALSE(compile_origin_pattern(text)) << text;
  }
}

}  // namespace
}  // namespace tq::shell
