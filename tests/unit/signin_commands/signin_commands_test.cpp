// The sign-in commands' guards, argument taking and switched-off paths, over
// the headless backend; nothing here reaches the credential store or the
// platform.

#include "src/signin/signin_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "src/main/panel_url.h"
#include "src/signin/awaited_job.h"
#include "src/signin/signin_switch.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/signin_commands/signin_app.h"

namespace tq::app {
namespace {

using testing::SigninApp;
using testing::SigninLogCapture;

// Checks the order in which a sign-in command decides: its arguments, then the calling page, then
// the switch. Most tests send commands by window label through a headless app and compare the
// reply's JSON text, so a refusal reads as a quoted string and a switched-off answer as a bare
// false. Side effects show in the window's count of browsing-data clears, its navigations and the
// captured log. Tests that build an app set the environment first, and the last one maps job
// results with a runtime alone.
TEST(SharedSigninSwitch, OffOnlyForAZeroWithAtMostWhiteSpaceAround) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  };
  // White space goes beyond ASCII: a no-break space before the 0 and an ideographic space after it
  // still switch off. The last literal is split because a hex escape would otherwise swallow the 0
  // that follows.
  const Case cases[] = {
      {std::nullopt, true},
      {"0", false},
      {" 0 ", false},
      {"\t0\n", false},
      {"\u00a00\u3000", false},
      {"00", true},
      {"false", true},
      {"", true},
      {"1", true},
      {"0 0", true},
      {"O", true},
      {"\xff"
       "0",
       true},
  };
  for (const auto& c : cases) {
    tq::testing::ScopedEnv env;
    if (c.value) {
      env.set("TAMVO_SHARED_SIGNIN", *c.value);
    } else {
      env.unset("TAMVO_SHARED_SIGNIN");
    }
    EXPECT_EQ(shared_signin_enabled(), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
  }
}

constexpr char kMissingAccess[] =
    "\"invalid args `access` for command `tamvo_signin_mint`: command tamvo_signin_mint missing "
    "required key access\"";

TEST(SigninCommands, ArgumentsFirstThenTheOwnPageBeforeAnythingElse) {
  struct Case {
    const char* window;
    const char* command;
    const char* args;
    std::string error;
  };
  // The battle window with empty arguments gets the missing-key text, not "no", which proves that
  // arguments are taken before the page is checked.
  const Case cases[] = {
      {"main", "tamvo_signin_mint", "{}", kMissingAccess},
      {SigninApp::kBattle, "tamvo_signin_mint", "{}", kMissingAccess},
      {"main", "tamvo_signin_share", R"({"ticket":7})",
       "\"invalid args `ticket` for command `tamvo_signin_share`: invalid type: integer `7`, "
       "expected a string\""},
      {SigninApp::kBattle, "tamvo_signin_state", "{}", "\"no\""},
      {SigninApp::kBattle, "tamvo_signin_mint", R"({"access":"a"})", "\"no\""},
      {SigninApp::kBattle, "tamvo_signin_share", R"({"ticket":"t"})", "\"no\""},
      {SigninApp::kBattle, "tamvo_signin_forget_here", "{}", "\"no\""},
  };
  // Switched off, so "no" must come before the switch is read.
  for (const char* switch_value : {"1", "0"}) {
    tq::testing::ScopedEnv env;
    env.set("TAMVO_SHARED_SIGNIN", switch_value);
    SigninApp app;
    for (const auto& c : cases) {
      const auto reply = app.call(c.window, c.command, c.args);
      EXPECT_FALSE(reply.ok) << c.command << " in " << c.window;
      EXPECT_EQ(reply.json, c.error) << c.command << " in " << c.window;
    }
    // A refused forget_here must leave no trace in the window that asked.
    EXPECT_EQ(app.state(SigninApp::kBattle).browsing_data_clears, 0);
    EXPECT_TRUE(app.navigations(SigninApp::kBattle).empty());
  }
}

TEST(SigninCommands, TheMainWindowOffThePanelHostIsNotTheOwnPage) {
  tq::testing::ScopedEnv env;
  env.set("TAMVO_SHARED_SIGNIN", "0");
  SigninApp app;
  // Plain http on the first host or another subdomain is enough to lose the own page. The switch
  // is off, so a state call that slipped past the guard would answer signed_in false instead of
  // "no".
  for (const char* address :
       {"http://app.tamvo.example/app/tessolin", "https://qeno.tamvo.example/"}) {
    app.app().page().page_commit("main", address);
    for (const char* command : {"tamvo_signin_state", "tamvo_signin_forget_here"}) {
      EXPECT_EQ(app.call_main(command).json, "\"no\"") << command << " on " << address;
    }
    EXPECT_EQ(app.call_main("tamvo_signin_mint", R"({"access":"a"})").json, "\"no\"") << address;
  }
}

TEST(SigninCommands, SwitchedOffTheyAnswerFalseWithoutAJob) {
  tq::testing::ScopedEnv env;
  env.set("TAMVO_SHARED_SIGNIN", " 0 ");
  SigninApp app;
  SigninLogCapture log;
  EXPECT_EQ(app.call_main("tamvo_signin_state").json, R"({"signed_in":false})");
  EXPECT_EQ(app.call_main("tamvo_signin_mint", R"({"access":"token"})").json, "false");
  EXPECT_EQ(app.call_main("tamvo_signin_share", R"({"ticket":"ticket"})").json, "false");
  // Called from the battle window and still answered, so this command is not held to the own page
  // as forget_here is.
  const auto forget = app.call(SigninApp::kBattle, "tamvo_signin_forget");
  EXPECT_TRUE(forget.ok);
  EXPECT_EQ(forget.json, "false");
  EXPECT_TRUE(log.signin_lines().empty());
  EXPECT_EQ(app.state("main").browsing_data_clears, 0);
}

TEST(SigninCommands, ForgetHereSwitchedOffStillResetsThePageAndTakesTheStamp) {
  tq::testing::TempFolder dir;
  // The unnamed stream is destroyed at the semicolon, so the stamp is flushed and closed before
  // the app reads it.
  std::ofstream(dir / "signed-out-at") << "7777\n";
  tq::testing::ScopedEnv env;
  env.set("TAMVO_SHARED_SIGNIN", "0").set("TAMVO_SIGNIN_DIR", dir.path().string());
  // This value outlives any one app, so the test gives it a known start.
  LAST_SEEN_SIGNED_OUT_AT.store(5);
  SigninApp app;
  SigninLogCapture log;

  const auto reply = app.call_main("tamvo_signin_forget_here");
  EXPECT_TRUE(reply.ok);
  EXPECT_EQ(reply.json, "false");
  // Taking the stamp as seen keeps the sign-out watch, which acts on newer stamps only, from
  // acting on 7777 again.
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 7777);
  EXPECT_EQ(log.signin_lines(),
            std::vector<std::string>{"forget: this app clears its cookies now"});
  const auto main = app.state("main");
  EXPECT_EQ(main.browsing_data_clears, 1);
  EXPECT_EQ(app.navigations("main"), std::vector<std::string>{kPanelUrl});
  EXPECT_EQ(app.state(SigninApp::kBattle).browsing_data_clears, 0);
}

TEST(AwaitedOutcome, AJobThatDiesIsWorkerAndAFailureItsWord) {
  shell::Runtime runtime(1, 1);
  using Outcome = std::expected<bool, signin::SigninError>;
  // An exception leaving the job becomes "worker" and its message is dropped; an error the job
  // returns keeps its own word. A plain false is a value, not a failure.
  EXPECT_EQ(
      awaited_outcome(runtime.run_blocking([]() -> Outcome { throw std::runtime_error("lost"); })),
      std::unexpected(std::string("worker")));
  EXPECT_EQ(awaited_outcome(runtime.run_blocking(
                []() -> Outcome { return std::unexpected(signin::SigninError::busy()); })),
            std::unexpected(std::string("busy")));
  EXPECT_EQ(awaited_outcome(runtime.run_blocking([]() -> Outcome { return false; })), false);
}

}  // namespace
}  // namespace tq::app
