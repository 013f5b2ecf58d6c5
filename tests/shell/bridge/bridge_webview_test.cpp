// The start-up script as the main window runs it: in a real WebKit view on
// the platform's own host names, with the product's dispatcher.
#include <gtest/gtest.h>

#include "scripts/init_script.h"
#include "src/main/dispatcher.h"
#include "src/main/panel_url.h"
#include "tests/shell/shell/harness.h"
#include "tests/shell/window_commands/platform_hosts.h"
#include "tests/unit/commands_speech/fake_speech_programs.h"

namespace tq::app::testing {
namespace {

using shell::App;
using shell::Shell;
using shell::Window;
using shell::testing::eventually;
using shell::testing::page_eval;
using shell::testing::run_steps;
using shell::testing::wait_for;

class BridgeInWebKit : public ::testing::Test {
 protected:
  BridgeInWebKit() {
    hosts_.page("/app/tessolin", "<!doctype html><title>panel</title><p>panel");
    hosts_.page("/", "<!doctype html><title>launcher</title><p>launcher");
    hosts_.page("/news", "<!doctype html><title>news</title><p>news");
  }
  std::expected<App, shell::Error> build() {
    shell::Builder builder(shell::testing::gtk_backend());
    builder.command_handler(dispatch_command).network_overrides(hosts_.overrides(data_));
    return builder.build(product_context());
  }
  // The main window as setup builds it: the globals and the bridge, top
  // frame only.
  static Window open_main(Shell& shell, const std::string& url) {
    shell::WindowOptions options = shell::testing::window_at("main", url);
    options.init_scripts = {main_window_init_script(kPanelUrl, "fa")};
    auto window = shell.build_window(std::move(options));
    if (!window) throw std::runtime_error(window.error().text);
    return *window;
  }
  PlatformHosts hosts_;
  tq::testing::TempFolder data_;
};

TEST_F(BridgeInWebKit, TheScopeGuardSendsTheLauncherBackToThePanelAndLeavesOtherPages) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_main(shell, "https://app.tamvo.example/");
    EXPECT_TRUE(eventually([&] { return main.current_url().value_or("") == kPanelUrl; }))
        << main.current_url().value_or("(none)");
    EXPECT_TRUE(wait_for(main, "document.title == 'panel'"));
    EXPECT_EQ(page_eval(main, "return window.__TQ_PANEL_URL + '|' + window.__TQ_BOOT_LANG;"),
              kPanelUrl + "|fa");

    // A page of the platform that is not a launcher stays where it is.
    ASSERT_TRUE(main.navigate("https://app.tamvo.example/news"));
    EXPECT_TRUE(wait_for(main, "document.title == 'news'"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(main.current_url().value_or(""), "https://app.tamvo.example/news");
  });
}

TEST_F(BridgeInWebKit, SpeechMessagesFromThePlatformReachSpdSay) {
  FakeSpeechPrograms fakes;
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_main(shell, kPanelUrl);
    ASSERT_TRUE(wait_for(main, "document.title == 'panel'"));
    // A ping is answered with a pong once the shell says speech works.
    EXPECT_EQ(page_eval(main,
                        "return await new Promise(done => {"
                        "  addEventListener('message', e => {"
                        "    if (e.data && e.data.type == 'tamvo.tts.pong') done('pong'); });"
                        "  postMessage({type: 'tamvo.tts.ping'}, '*');"
                        "  setTimeout(() => done('no answer'), 5000); });"),
              "pong");
    (void)page_eval(main,
                    "postMessage({type: 'tamvo.tts.speak', text: ' -salaam ', lang: 'fa-IR', "
                    "rate: 1.5}, '*'); return 0;");
    // The probe of the ping, the probe of the speak, the cancel, the speak.
    const auto starts = fakes.starts_once(4);
    ASSERT_EQ(starts.size(), 4u);
    const Argv& speak = starts.back();
    ASSERT_GE(speak.size(), 3u);
    EXPECT_EQ(speak.front(), "spd-say");
    EXPECT_EQ(speak[speak.size() - 2], "--");
    EXPECT_EQ(speak.back(), "-salaam");  // trimmed by the bridge, one argument after "--"
  });
}

}  // namespace
}  // namespace tq::app::testing
