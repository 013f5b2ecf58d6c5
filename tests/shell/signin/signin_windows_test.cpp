// The sign-in commands and the sign-out watch with real WebKit windows on
// the demo platform's panel page (reached through its CONNECT proxy, its
// leaf pinned), the gtk backend, and the keyring of this test's session.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "demo/demo_platform.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signin_directory.h"
#include "src/main/panel_url.h"
#include "src/signin/signin_switch.h"
#include "src/signin/signout_watch.h"
#include "tests/shell/shell/harness.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/unit/signin_commands/signin_dispatcher.h"

namespace tq::app {
namespace {

using namespace std::chrono_literals;
using shell::testing::eventually;
using shell::testing::page_eval;
using shell::testing::wait_for;
using testing::SigninLogCapture;

// Tests compare this with whole captured log lines, so it has to match the logged text to the
// letter.
constexpr char kWallLine[] =
    "signed out elsewhere: clearing this app's cookies and showing the sign-in wall";
// Set by the page itself; clearing the browsing data must take it.
constexpr char kSetCookie[] =
    "document.cookie = 'demo_seen=1; path=/; Secure; max-age=3600'; return document.cookie;";
// This is a bare expression without a semicolon, because it is also negated with '!' and wrapped
// in String(...) below.
constexpr char kHasCookie[] = "document.cookie.includes('demo_seen=1')";

// Each test runs its own demo platform. Windows reach it through the proxy, while the sign-in
// commands connect to its port directly. Results are checked from three sides: what the page
// shows, what the log captured, and what a separate program reports about the shared sign-in.
class SigninWindows : public ::testing::Test {
 protected:
  SigninWindows() {
    auto started = demo::DemoPlatform::start([] {
      demo::PlatformOptions options;
      options.with_proxy = true;
      return options;
    }());
    // A constructor cannot use the ASSERT macros, so failure is thrown and googletest reports the
    // test as failed.
    if (!started) throw std::runtime_error(started.error());
    platform_ = std::move(*started);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before build() passes its path on.
    std::ofstream(folder_ / "ca.pem") << platform_->certificates().ca_pem;
    // This value is shared by the whole process, so one left by an earlier test would satisfy the
    // check in FocusingTheMainWindowActsAtOnce.
    LAST_SEEN_SIGNED_OUT_AT.store(0);
  }

  std::expected<shell::App, shell::Error> build() {
    shell::NetworkOverrides network;
    // The port is dereferenced unchecked; the constructor asked for a proxy with with_proxy.
    network.proxy_url = "http://127.0.0.1:" + std::to_string(*platform_->proxy_port());
    // Every host of the platform is pinned to the same leaf certificate.
    for (const auto& host : platform_->hosts()) {
      network.pinned_leaves.push_back({host, platform_->certificates().leaf_pem});
    }
    network.data_dir = (folder_ / "data").string();
    network.cache_dir = (folder_ / "cache").string();

    shell::AppContext context;
    context.config.identity.identifier = "io.tamvo.desktop.signin-test";
    context.access = shell::testing::access_table(testing::kSigninCommands,
                                                  std::string(settings::kPlatformOrigin));
    context.page_interface_scripts = {shell::page_interface_script()};

    shell::Builder builder(shell::testing::gtk_backend());
    builder.network_overrides(network);
    builder.command_handler(testing::signin_dispatcher(tasks_));
    auto app = builder.build(std::move(context));
    if (app) {
      app->handle().manage(std::make_shared<SigninNetwork>(SigninNetwork{
          http::NetworkOverrides{.ca_file = (folder_ / "ca.pem").string(),
                                 .connect_to = {"::127.0.0.1:" + std::to_string(platform_->port())},
                                 .proxy = std::nullopt}}));
    }
    return app;
  }

  // The panel page, loaded and signed in on the platform, with a cookie of its own.
  static shell::Window open_signed_in_panel(const shell::Shell& shell, const std::string& label,
                                            const std::string& url) {
    // The order matters: the mint button shows that the panel is ready, the click signs in, and
    // the state must read 'yes' before the cookie is set. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    auto window = shell.build_window(shell::testing::window_at(label, url));
    EXPECT_TRUE(window) << (window ? "" : window.error().text);
    EXPECT_TRUE(wait_for(*window, "document.querySelector('[data-command=tamvo_signin_mint]')"));
    page_eval(*window, "document.getElementById('signin-button').click(); return '';");
    EXPECT_TRUE(
        wait_for(*window, "document.getElementById('signin-state').classList.contains('yes')"));
    page_eval(*window, kSetCookie);
    EXPECT_TRUE(wait_for(*window, kHasCookie));
    return *window;
  }

  // Presses the panel's button for `command` and gives the reply it shows.
  static std::string press(const shell::Window& window, const std::string& command) {
    // The reply list is emptied first, so the first item found afterwards belongs to this press
    // and not to an earlier one.
    page_eval(window,
              "document.getElementById('replies').textContent = '';"
              "document.querySelector('[data-command=" +
                  command + "]').click(); return '';");
    EXPECT_TRUE(wait_for(window, "document.querySelector('#replies li')", 15s)) << command;
    return page_eval(window, "return document.querySelector('#replies li').textContent;");
  }

  // Calls the command from the page and gives "ok VALUE" or "error TEXT".
  static std::string invoke(const shell::Window& window, const std::string& command) {
    // Awaiting inside the page turns a rejection into text as well: a reply of true gives "ok
    // true" and a rejection with busy gives "error busy". Use it only where the page outlives the
    // call.
    return page_eval(
        window,
        "try { return 'ok ' + JSON.stringify(await "
        "window.__TQ_SHELL__.core.invoke('" +
            command +
            "', {})); } catch (e) { return 'error ' + e; }",
        15s);
  }

  // Two steps, because the address can match before the new document is complete. A test that
  // opens kPanelUrl itself passes the first step at once and relies on the missing cookie; those
  // that add "&from=test" also prove that the window navigated.
  static bool shows_clean_panel(const shell::Window& window) {
    return eventually([&] { return window.current_url() == kPanelUrl; }) &&
           wait_for(window, std::string("document.readyState === 'complete' && !") + kHasCookie);
  }

  static std::string cli_state() {
    // A separate process can only know what was stored outside this app, so this shows that the
    // sign-in is really shared. The output keeps its trailing newline, which the expected strings
    // include.
    return tq::testing::run_program(TQ_TESSOLIN, {"--tamvo-signin-state"}).out;
  }

  tq::testing::TempFolder folder_;
  std::unique_ptr<demo::DemoPlatform> platform_;
  // Shared ownership, because the dispatcher given to the builder uses it as well.
  std::shared_ptr<testing::TasksInFlight> tasks_ = std::make_shared<testing::TasksInFlight>();
};

TEST_F(SigninWindows, MintFromThePanelThenForgetHereClearsTheCookieAndReturnsToThePanel) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl);
    // The panel writes the command, an arrow and the reply as JSON.
    EXPECT_EQ(press(main, "tamvo_signin_mint"), "tamvo_signin_mint → true");
    EXPECT_EQ(cli_state(), "shared sign-in: signed in\n");
    EXPECT_EQ(press(main, "tamvo_signin_state"), "tamvo_signin_state → {\"signed_in\":true}");

    // The page goes away with its call; what it leaves behind tells.
    page_eval(main,
              "document.querySelector('[data-command=tamvo_signin_forget_here]').click();"
              "return '';");
    EXPECT_TRUE(shows_clean_panel(main));
    EXPECT_EQ(cli_state(), "shared sign-in: signed out\n");
    // The panel loaded after the clearing must also show itself as signed out.
    EXPECT_TRUE(wait_for(main, "document.getElementById('signin-state').classList.contains('no')"));
    main.close();
  });
}

TEST_F(SigninWindows, ShareWithAFreshTicketFromThePlatform) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl);
    // No mint comes first here; share has to reach the signed-in state by itself.
    EXPECT_EQ(press(main, "tamvo_signin_share"), "tamvo_signin_share → true");
    EXPECT_EQ(cli_state(), "shared sign-in: signed in\n");
    main.close();
  });
}

TEST_F(SigninWindows, ForgetHereSwitchedOffStillClearsAndNavigates) {
  tq::testing::ScopedEnv env;
  // The padding is deliberate: a zero with spaces around it must still count as off.
  env.set("TAMVO_SHARED_SIGNIN", " 0 ");
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  // Capture starts after build(), so the list compared at the end holds lines from the steps only.
  SigninLogCapture log;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl + "&from=test");
    // Not awaited in the page, since the navigation it causes takes the page and its pending reply
    // away.
    page_eval(main, "window.__TQ_SHELL__.core.invoke('tamvo_signin_forget_here', {}); return '';");
    EXPECT_TRUE(shows_clean_panel(main));
    main.close();
  });
  // The whole list is compared, so any further sign-in line would fail the test.
  EXPECT_EQ(log.signin_lines(),
            std::vector<std::string>{"forget: this app clears its cookies now"});
}

TEST_F(SigninWindows, ABusyForgetHereLeavesThePageAndItsCookieAlone) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  // With 0ms the lock is taken without waiting. It is held to the end of the test, so the command
  // cannot get it and answers busy.
  auto held = signin::acquire_device_lock(signin::signin_dir(), 0ms);
  ASSERT_TRUE(held);
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const std::string address = kPanelUrl + "&from=test";
    const auto main = open_signed_in_panel(shell, "main", address);
    // Awaiting the reply works here because a refused call leaves the page in place.
    EXPECT_EQ(invoke(main, "tamvo_signin_forget_here"), "error busy");
    EXPECT_EQ(main.current_url(), address);
    EXPECT_EQ(page_eval(main, std::string("return String(") + kHasCookie + ");"), "true");
    main.close();
  });
}

TEST_F(SigninWindows, ForgetFromABattleWindowReachesTheMainWindowThroughItsWatch) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  SigninLogCapture log;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl + "&from=test");
    // The mint gives the later forget a shared sign-in to remove.
    EXPECT_EQ(press(main, "tamvo_signin_mint"), "tamvo_signin_mint → true");
    // The loop blocks, so it gets its own thread. The future's destructor waits for that thread,
    // and the loop is expected to end once main is closed.
    auto watch =
        std::async(std::launch::async, signed_out_watch_loop, main, std::string(kPanelUrl));

    auto battle = shell.build_window(shell::testing::window_at("tamvo-battle-1", kPanelUrl));
    ASSERT_TRUE(battle);
    ASSERT_TRUE(wait_for(*battle, "window.__TQ_SHELL__"));
    // A battle window may not read the state, yet it may forget the sign-in, as the next call
    // shows.
    EXPECT_EQ(invoke(*battle, "tamvo_signin_state"), "error no");
    EXPECT_EQ(invoke(*battle, "tamvo_signin_forget"), "ok true");

    // The command came from the other window and no focus handler is installed here, so the watch
    // is what clears main.
    EXPECT_TRUE(shows_clean_panel(main));
    EXPECT_EQ(cli_state(), "shared sign-in: signed out\n");
    battle->close();
    main.close();
    // Three periods give the loop time to wake up and notice that its window is closed.
    EXPECT_EQ(watch.wait_for(3 * kSignedOutWatchPeriod), std::future_status::ready);
  });
  const auto lines = log.signin_lines();
  // Counted rather than compared as a list, since the mint and the forget may log lines too.
  // Exactly one means that the watch acts once per sign-out and not in every round.
  EXPECT_EQ(std::ranges::count(lines, std::string(kWallLine)), 1);
}

TEST_F(SigninWindows, ASignoutInAnotherProcessClearsTheWatchedMainWindow) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  SigninLogCapture log;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl + "&from=test");
    auto watch =
        std::async(std::launch::async, signed_out_watch_loop, main, std::string(kPanelUrl));
    // No record: the other process makes no platform call.
    const auto signout = tq::testing::run_program(TQ_TESSOLIN, {"--tamvo-signout"});
    EXPECT_EQ(signout.exit_code, 0) << signout.err;
    EXPECT_TRUE(shows_clean_panel(main));
    main.close();
    EXPECT_EQ(watch.wait_for(3 * kSignedOutWatchPeriod), std::future_status::ready);
  });
  // The sign-out ran in another process, so the watch's own line is all that this capture may
  // hold.
  EXPECT_EQ(log.signin_lines(), std::vector<std::string>{kWallLine});
}

TEST_F(SigninWindows, FocusingTheMainWindowActsAtOnce) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  shell::testing::run_steps(*app, [&](shell::Shell shell) {
    const auto main = open_signed_in_panel(shell, "main", kPanelUrl + "&from=test");
    // No watch loop runs in this test, so the clearing has to come from this handler.
    ASSERT_TRUE(main.on_event(window_focus_handler(main, kPanelUrl)));
    // The listener holds the counter by shared pointer, so an event that arrives after the steps
    // have returned still finds it alive.
    auto events = std::make_shared<std::atomic<int>>(0);  // focus changes of main
    ASSERT_TRUE(main.on_event([events](shell::WindowEvent event) {
      if (event == shell::WindowEvent::FocusGained || event == shell::WindowEvent::FocusLost) {
        ++*events;
      }
    }));
    auto other = shell.build_window(shell::testing::window_at("tamvo-battle-1", "about:blank"));
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->focus());
    // Main must have lost focus before the mark is written. Otherwise focusing it later would
    // bring no event, or the handler could run too early.
    ASSERT_TRUE(eventually([&] { return *events > 0; })) << "main never lost focus";
    const int before = *events;
    // An output stream does not create directories, so the folder has to exist before the mark is
    // written into it.
    ASSERT_TRUE(signin::open_signin_dir(signin::signin_dir(), signin::CreateMissing::Yes));
    // Plays the part of another process by leaving a sign-out time of now, in milliseconds, which
    // is later than the 0 set by the constructor.
    std::ofstream(signin::signin_dir() / "signed-out-at") << signin::now_ms() << "\n";
    ASSERT_TRUE(main.focus());
    ASSERT_TRUE(eventually([&] { return *events > before; })) << "main never gained focus";
    // The handler acts within the focus event, long before a watch period.
    EXPECT_GT(LAST_SEEN_SIGNED_OUT_AT.load(), 0);
    EXPECT_TRUE(shows_clean_panel(main));
    other->close();
    main.close();
  });
}

}  // namespace
}  // namespace tq::app
