// The sign-in commands against the real keyring of this test's session and
// the demo platform in this process, called through the headless backend's
// channel; the record is checked in the store and from another process.

#include "src/signin/signin_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "demo/demo_platform.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"
#include "src/main/panel_url.h"
#include "src/signin/signin_switch.h"
#include "src/signin/signout_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/signin_commands/signin_app.h"

namespace tq::app {
namespace {

namespace fs = std::filesystem;
using testing::SigninApp;
using testing::SigninLogCapture;
using Lines = std::vector<std::string>;

// Each test gets its own demo platform and headless app. Commands go through the app's channel,
// reach the platform over HTTPS and end in the session's keyring. The tests then look at four
// places: the reply, the sign-in log, the paths that the platform saw, and the stored record with
// its lock and stamp.
class SigninCommandsTest : public ::testing::Test {
 protected:
  SigninCommandsTest() {
    auto started = demo::DemoPlatform::start({});
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // start is thrown.
    if (!started) throw std::runtime_error(started.error());
    platform_ = std::move(*started);
    // The temporary stream is closed at the end of this statement, so the certificate is on disk
    // before the app gets its path.
    std::ofstream(ca_ / "ca.pem") << platform_->certificates().ca_pem;
    // The empty host and port in the `connect_to` entry match any address, so every connection of
    // the app goes to the demo platform.
    app_ = std::make_unique<SigninApp>(
        http::NetworkOverrides{.ca_file = (ca_ / "ca.pem").string(),
                               .connect_to = {"::127.0.0.1:" + std::to_string(platform_->port())},
                               .proxy = std::nullopt});
    // The value is global to the process, so without the reset a test could start with the stamp
    // that an earlier one had seen.
    LAST_SEEN_SIGNED_OUT_AT.store(0);
  }

  // An access token of a page signed in on the platform.
  std::string page_access_token() {
    // Each call opens a new page session, directly on the account and not over HTTPS. Preparing a
    // token or a ticket thus adds nothing to `platform_paths`.
    return *platform_->account().page_session_token(platform_->account().open_page_session());
  }
  std::string fresh_ticket() { return *platform_->account().mint_ticket(page_access_token()); }

  std::string mint_args(const std::string& access) {
    return json::dump_compact(json::Value{{"access", access}});
  }
  std::string share_args(const std::string& ticket) {
    return json::dump_compact(json::Value{{"ticket", ticket}});
  }

  // The request paths the platform received, in order.
  std::vector<std::string> platform_paths() {
    std::vector<std::string> paths;
    for (const auto& entry : platform_->log().entries()) {
      // The log also holds entries of other kinds, which are skipped here.
      if (entry.value("kind", "") == "https") paths.push_back(entry["path"]);
    }
    return paths;
  }

  // Reads the store directly and not through a command, so it also works while the sign-in switch
  // is off.
  static std::optional<signin::SharedRecord> stored() {
    const auto record = signin::read_record(signin::vault_target());
    EXPECT_TRUE(record.has_value());
    return record ? *record : std::nullopt;
  }
  static bool lock_left() { return fs::exists(signin::signin_dir() / "device.lock"); }

  SigninApp& app() { return *app_; }

  tq::testing::TempFolder ca_;
  std::unique_ptr<demo::DemoPlatform> platform_;
  // Declared last and so destroyed first, while the platform and the certificate file it uses
  // still exist.
  std::unique_ptr<SigninApp> app_;
};

TEST_F(SigninCommandsTest, MintStoresTheSessionAsTheSharedRecordThatAnotherProcessSees) {
  SigninLogCapture log;
  const auto reply = app().call_main("tamvo_signin_mint", mint_args(page_access_token()));
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(reply.json, "true");
  EXPECT_EQ(log.signin_lines(), Lines{"mint: shared record written"});
  // The mint takes two steps: the access token buys a ticket, and the ticket is exchanged for a
  // session of the app's own, whose refresh token goes into the record.
  EXPECT_EQ(platform_paths(), (Lines{"/api/sso/ticket", "/api/sso/client-session"}));
  const auto record = stored();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->user_id, demo::kDemoUserId);
  EXPECT_FALSE(lock_left());

  EXPECT_EQ(app().call_main("tamvo_signin_state").json, R"({"signed_in":true})");
  // The program runs as a process of its own, so it can know of the session only through the
  // shared store.
  const auto cli = tq::testing::run_program(TQ_TESSOLIN, {"--tamvo-signin-state"});
  EXPECT_EQ(cli.out, "shared sign-in: signed in\n");
}

// The caller brings the ticket, so only the second half of a mint is left: one exchange, then the
// record. The log calls this job "adopt", though the command is named share.
TEST_F(SigninCommandsTest, ShareAdoptsAFreshTicket) {
  const std::string ticket = fresh_ticket();
  SigninLogCapture log;
  const auto reply = app().call_main("tamvo_signin_share", share_args(ticket));
  EXPECT_EQ(reply.json, "true");
  EXPECT_EQ(log.signin_lines(), Lines{"adopt: shared record written"});
  EXPECT_EQ(platform_paths(), Lines{"/api/sso/client-session"});
  EXPECT_TRUE(stored().has_value());
  // A ticket is good once.
  EXPECT_EQ(app().call_main("tamvo_signin_share", share_args(ticket)).json, "\"refused\"");
  EXPECT_EQ(log.signin_lines().back(), "adopt: refused");
}

TEST_F(SigninCommandsTest, BlankTextsFailBeforeTheLockAndWithoutARequest) {
  SigninLogCapture log;
  // A held lock would make it "busy": the blank check comes first.
  auto held = signin::acquire_device_lock(signin::signin_dir(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  // The ideographic space U+3000 counts as blank too, so the check is not limited to ASCII white
  // space.
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args(" \t\u3000 ")).json, "\"bad-token\"");
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args("")).json, "\"bad-token\"");
  EXPECT_EQ(app().call_main("tamvo_signin_share", share_args("\n")).json, "\"bad-ticket\"");
  EXPECT_EQ(log.signin_lines(), (Lines{"mint: bad-token", "mint: bad-token", "adopt: bad-ticket"}));
  EXPECT_TRUE(platform_paths().empty());
}

// The blank check looks past the spaces, but the text itself is sent as it came. The logged length
// includes the two leading spaces, and the platform refuses the token because of them.
TEST_F(SigninCommandsTest, AnAccessTextWithSpacesAroundGoesOutUntrimmed) {
  // Leading spaces: trailing ones are not part of a header's value in HTTP.
  const std::string access = "  " + page_access_token();
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args(access)).json, "\"refused\"");
  const auto entries = platform_->log().entries();
  // A refused ticket ends the mint, so the exchange is never tried.
  ASSERT_EQ(platform_paths(), Lines{"/api/sso/ticket"});
  // The log keeps only the header's length, never the token.
  EXPECT_EQ(entries.back()["headers"].value("Authorization", ""),
            "Bearer <" + std::to_string(access.size()) + " bytes>");
  EXPECT_FALSE(stored().has_value());
}

// The word depends on how the platform fails and not on which step does: a refusal gives "refused"
// and a failure "unavailable". In either step the lock is released and nothing is stored.
TEST_F(SigninCommandsTest, PlatformFailuresHaveTheirWordsAndStoreNothing) {
  struct Case {
    const char* name;
    const char* path;
    demo::SwitchMode mode;
    const char* command;
    const char* word;
  };
  const Case cases[] = {
      {"ticket refused", "/api/sso/ticket", demo::SwitchMode::Refuse, "tamvo_signin_mint",
       "refused"},
      {"ticket fails", "/api/sso/ticket", demo::SwitchMode::Fail, "tamvo_signin_mint",
       "unavailable"},
      {"session refused", "/api/sso/client-session", demo::SwitchMode::Refuse, "tamvo_signin_mint",
       "refused"},
      {"session fails", "/api/sso/client-session", demo::SwitchMode::Fail, "tamvo_signin_share",
       "unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string args = std::string(c.command) == "tamvo_signin_mint"
                                 ? mint_args(page_access_token())
                                 : share_args(fresh_ticket());
    platform_->switches().set(c.path, c.mode);
    SigninLogCapture log;
    const auto reply = app().call_main(c.command, args);
    // Cleared before the checks, so the next row starts with a platform that works.
    platform_->switches().clear();
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, "\"" + std::string(c.word) + "\"");
    const std::string job = std::string(c.command) == "tamvo_signin_mint" ? "mint" : "adopt";
    EXPECT_EQ(log.signin_lines(), Lines{job + ": " + c.word});
    EXPECT_FALSE(stored().has_value());
    EXPECT_FALSE(lock_left());
  }

  ASSERT_TRUE(platform_->set_down(true));
  // The token need not be genuine, because no platform is up to judge it.
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args("any-access-token")).json,
            "\"unavailable\"");
}

// The exchange itself succeeds here; the 15-byte refresh token is rejected only when the record is
// made from it. The caller therefore sees the store's word and not one of the platform's.
TEST_F(SigninCommandsTest, ARefreshTokenThatBreaksTheRecordRulesIsNoVault) {
  platform_->account().set_next_refresh_token("abcdefghijklmno");  // 15 bytes
  SigninLogCapture log;
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).json,
            "\"no-vault\"");
  EXPECT_EQ(log.signin_lines(), Lines{"mint: no-vault"});
  EXPECT_FALSE(stored().has_value());
  EXPECT_FALSE(lock_left());
}

TEST_F(SigninCommandsTest, AHeldLockIsBusyAndForgetHereThenLeavesThePageAlone) {
  // The mint comes before the lock is taken, so that there is a record which the busy commands
  // must leave alone.
  ASSERT_TRUE(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).ok);
  const auto paths_before = platform_paths().size();
  auto held = signin::acquire_device_lock(signin::signin_dir(), std::chrono::milliseconds(0));
  ASSERT_TRUE(held);
  SigninLogCapture log;

  EXPECT_EQ(app().call_main("tamvo_signin_share", share_args(fresh_ticket())).json, "\"busy\"");
  EXPECT_EQ(app().call_main("tamvo_signin_forget_here").json, "\"busy\"");
  EXPECT_EQ(log.signin_lines(), (Lines{"adopt: busy", "forget: busy"}));
  EXPECT_EQ(platform_paths().size(), paths_before);
  // Clearing the page after a failed forget would sign this window out while the shared record
  // lives on, so a busy result must not touch it.
  EXPECT_EQ(app().state("main").browsing_data_clears, 0);
  EXPECT_TRUE(app().navigations("main").empty());
  EXPECT_TRUE(stored().has_value());
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 0);
  // The lock is the other holder's still.
  EXPECT_TRUE(lock_left());
}

// A forget from this window removes the record and writes the stamp but leaves the last seen value
// at 0. That difference is what the main window's check notices, and the check then does the
// clearing and the navigation.
TEST_F(SigninCommandsTest, ForgetFromABattleWindowLeavesTheStampForTheMainWindowsWatch) {
  ASSERT_TRUE(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).ok);
  SigninLogCapture log;

  const auto reply = app().call(SigninApp::kBattle, "tamvo_signin_forget");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "true");
  EXPECT_EQ(platform_paths().back(), "/api/auth/logout");
  EXPECT_FALSE(stored().has_value());
  const std::int64_t stamp = signin::read_signed_out_at(signin::signin_dir());
  EXPECT_GT(stamp, 0);
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 0);
  EXPECT_EQ(app().state(SigninApp::kBattle).browsing_data_clears, 0);
  EXPECT_EQ(app().state("main").browsing_data_clears, 0);

  // The main window's next check acts on it.
  EXPECT_TRUE(check_signed_out_elsewhere(app().main_window(), kPanelUrl));
  EXPECT_EQ(app().state("main").browsing_data_clears, 1);
  EXPECT_EQ(app().navigations("main"), Lines{kPanelUrl});

  // The second forget finds nothing to remove and returns false, which is a normal reply and no
  // error.
  EXPECT_EQ(app().call(SigninApp::kBattle, "tamvo_signin_forget").json, "false");
  // This window gets a plain word, while the main window gets an object with `signed_in` for the
  // same command.
  EXPECT_EQ(app().call(SigninApp::kBattle, "tamvo_signin_state").json, "\"no\"");
  EXPECT_EQ(log.signin_lines(),
            (Lines{"forget: record removed",
                   "signed out elsewhere: clearing this app's cookies and showing the sign-in wall",
                   "forget: no record"}));
}

// This command clears the main window itself. It must also record its own stamp as seen, or the
// watch would take it for a sign-out elsewhere and clear the page a second time.
TEST_F(SigninCommandsTest, ForgetHereTakesItsOwnStampSoTheWatchDoesNotActAgain) {
  ASSERT_TRUE(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).ok);
  SigninLogCapture log;

  const auto reply = app().call_main("tamvo_signin_forget_here");
  EXPECT_EQ(reply.json, "true");
  EXPECT_FALSE(stored().has_value());
  EXPECT_GT(LAST_SEEN_SIGNED_OUT_AT.load(), 0);
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), signin::read_signed_out_at(signin::signin_dir()));
  EXPECT_EQ(app().state("main").browsing_data_clears, 1);
  EXPECT_EQ(app().navigations("main"), Lines{kPanelUrl});
  EXPECT_EQ(log.signin_lines(),
            (Lines{"forget: record removed", "forget: this app clears its cookies now"}));

  // True does not mean that the check acted: it returns true here as well, and the count of clears
  // stays at 1.
  EXPECT_TRUE(check_signed_out_elsewhere(app().main_window(), kPanelUrl));
  EXPECT_EQ(app().state("main").browsing_data_clears, 1);
  EXPECT_EQ(app().call_main("tamvo_signin_state").json, R"({"signed_in":false})");
}

// With the switch off, the commands answer as if nobody were signed in, and they do so without an
// error. The record, the platform and the stamp stay untouched, so switching it on again finds the
// session as it was.
TEST_F(SigninCommandsTest, SwitchedOffAStoredRecordIsNeitherReadNorTouched) {
  ASSERT_TRUE(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).ok);
  const auto paths_before = platform_paths().size();
  tq::testing::ScopedEnv env;
  // The white space around the 0 is ignored, so this still switches the feature off.
  env.set("TAMVO_SHARED_SIGNIN", "\t0 ");
  EXPECT_EQ(app().call_main("tamvo_signin_state").json, R"({"signed_in":false})");
  EXPECT_EQ(app().call_main("tamvo_signin_mint", mint_args(page_access_token())).json, "false");
  EXPECT_EQ(app().call(SigninApp::kBattle, "tamvo_signin_forget").json, "false");
  EXPECT_EQ(platform_paths().size(), paths_before);
  EXPECT_TRUE(stored().has_value());
  EXPECT_EQ(signin::read_signed_out_at(signin::signin_dir()), 0);
}

TEST_F(SigninCommandsTest, ASignoutInAnotherProcessReachesTheWatchingMainWindow) {
  SigninLogCapture log;
  // As setup does: the stamp at start is taken as seen.
  std::ofstream(signin::signin_dir() / "signed-out-at") << "1000\n";
  // Taking the old stamp as seen keeps the watch from acting on it, so only the child's newer
  // stamp can trigger the navigation.
  LAST_SEEN_SIGNED_OUT_AT.store(signin::read_signed_out_at(signin::signin_dir()));
  // The loop runs on its own thread, as it only returns once the window is gone.
  auto watch = std::async(std::launch::async, signed_out_watch_loop, app().main_window(),
                          std::string(kPanelUrl));

  // No record: the child makes no platform call.
  const auto cli = tq::testing::run_program(TQ_TESSOLIN, {"--tamvo-signout"});
  ASSERT_EQ(cli.exit_code, 0) << cli.err;
  // Three periods leave room for a check that has just passed when the child writes its stamp, and
  // for a slow machine. The loop below ends as soon as the navigation is seen.
  const auto deadline = std::chrono::steady_clock::now() + 3 * kSignedOutWatchPeriod;
  while (app().navigations("main").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(app().navigations("main"), Lines{kPanelUrl});
  EXPECT_EQ(app().state("main").browsing_data_clears, 1);

  // Closing the window is what ends the watch loop. The future from `std::async` waits for the
  // loop when it is destroyed, so the test could not finish with the window open.
  app().app().page().user_close("main");
  EXPECT_EQ(watch.wait_for(3 * kSignedOutWatchPeriod), std::future_status::ready);
  // A single line shows that the watch acted once on the new stamp, although it went on checking
  // until the window closed.
  EXPECT_EQ(
      log.signin_lines(),
      Lines{"signed out elsewhere: clearing this app's cookies and showing the sign-in wall"});
}

}  // namespace
}  // namespace tq::app
