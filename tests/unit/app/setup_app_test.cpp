/*
 * Runs setup_app inside a headless application and reads back the main window it built: address,
 * size, title and init script. The capture passed in supplies the panel address and a stand-alone
 * registry reader, so no real registry is asked. The last test calls start_content directly, which
 * chooses between an external address and the embedded page.
 */
#include "src/main/setup_app.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "scripts/init_script.h"
#include "src/signin/signin_switch.h"
#include "src/update/update_slot.h"
#include "tests/support/scoped_env.h"

namespace tq::app {
namespace {

// The reader ignores its arguments and gives the same text for each query. Output holding 1065
// ends as "fa" in the init script, and empty output as "".
SetupCapture capture_with(std::string panel_url, std::string reg_output = "") {
  SetupCapture capture{.title = "Tessolin", .panel_url = std::move(panel_url)};
  capture.reg = [reg_output](const std::vector<std::string>&) -> std::optional<std::string> {
    return reg_output;
  };
  return capture;
}

TEST(SetupApp, WithTheSharedSignInOffOpensThePanelInTheMainWindow) {
  tq::testing::ScopedEnv env;
  // The blank and the newline around the 0 are deliberate: the value must still switch the sign-in
  // off.
  env.set("TAMVO_SHARED_SIGNIN", " 0\n");
  // A process-wide value that other tests may have changed; zeroed here so that the check below
  // shows setup left it alone.
  LAST_SEEN_SIGNED_OUT_AT.store(0);
  const std::string panel = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";

  ::testing::internal::CaptureStderr();
  // Setup logs to stderr, so the capture begins before the application is built. The log is
  // compared whole, and one extra line fails the test.
  testing::App app(dispatch_command, [&](shell::Shell& shell) {
    return setup_app(capture_with(panel, "  REG_SZ  1065\n"), shell);
  });
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[tamvo-signin] start: off\n");
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 0);

  const auto main = app.page().window_state("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->url, panel);
  EXPECT_EQ(main->title, "Tessolin");
  EXPECT_EQ(main->width, 1280);
  EXPECT_EQ(main->height, 800);
  ASSERT_TRUE(main->min_size);
  EXPECT_EQ(main->min_size->width, 480);
  EXPECT_EQ(main->min_size->height, 360);
  EXPECT_TRUE(main->maximized);
  EXPECT_TRUE(main->visible);
  EXPECT_EQ(main->init_scripts, std::vector<std::string>{main_window_init_script(panel, "fa")});
  EXPECT_NE(app.shell().state_of<update::UpdateSlot>(), nullptr);
  // The dispatcher serves the panel at once.
  EXPECT_EQ(app.call("main", panel, "tamvo_app_ready").json, "null");
}

TEST(SetupApp, APanelAddressNotBeginningWithHttpOpensTheEmbeddedPage) {
  tq::testing::ScopedEnv env;
  env.set("TAMVO_SHARED_SIGNIN", "0");
  // Both would be plausible panel addresses to a lenient reader, but the capital scheme and the
  // leading space each miss the exact "http" prefix.
  for (const char* panel :
       {"HTTPS://app.tamvo.example/app/tessolin", " https://app.tamvo.example/"}) {
    ::testing::internal::CaptureStderr();
    testing::App app(dispatch_command,
                     [&](shell::Shell& shell) { return setup_app(capture_with(panel), shell); });
    (void)::testing::internal::GetCapturedStderr();
    const auto main = app.page().window_state("main");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->url.find("https://"), std::string::npos) << main->url;
    EXPECT_NE(main->url.find("index.html"), std::string::npos) << main->url;
    // The page globals still carry the text as given.
    EXPECT_EQ(main->init_scripts, std::vector<std::string>{main_window_init_script(panel, "")});
  }
}

TEST(StartContent, OnlyALeadingLowerCaseHttpIsAnAddress) {
  // Folds the three outcomes into one value: the address for an external page, "error: ..." for a
  // refusal, and nullopt for the embedded index.html.
  const auto external = [](const char* text) -> std::optional<std::string> {
    auto content = start_content(text);
    if (!content) return "error: " + content.error();
    if (auto* url = std::get_if<shell::ExternalUrl>(&*content)) return url->url;
    EXPECT_EQ(std::get<shell::LocalPage>(*content).path, "index.html");
    return std::nullopt;
  };
  EXPECT_EQ(external("https://app.tamvo.example/a?x=1&y"), "https://app.tamvo.example/a?x=1&y");
  // The address comes back in serialised form, so a bare host gains its "/".
  EXPECT_EQ(external("https://app.tamvo.example"), "https://app.tamvo.example/");
  EXPECT_EQ(external("http://x.example/"), "http://x.example/");
  EXPECT_EQ(external("HTTPS://app.tamvo.example/"), std::nullopt);
  EXPECT_EQ(external(" https://app.tamvo.example/"), std::nullopt);
  EXPECT_EQ(external(""), std::nullopt);
  EXPECT_EQ(external("htt"), std::nullopt);
  EXPECT_EQ(external("https://"), "error: invalid start address");
  // Four letters are enough to be taken as an address, which then fails to parse; "htt" falls
  // short of the prefix and gets the embedded page instead.
  EXPECT_EQ(external("http"), "error: invalid start address");
}

}  // namespace
}  // namespace tq::app
