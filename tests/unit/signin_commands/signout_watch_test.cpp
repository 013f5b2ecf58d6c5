// The sign-out watch over the headless backend and a sign-in directory of
// the test's own: the stamp file decides, the main window shows the effect.

#include "src/signin/signout_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

#include "src/signin/signin_switch.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/signin_commands/signin_app.h"

namespace tq::app {
namespace {

using testing::SigninApp;
using testing::SigninLogCapture;

// Checks when a stamp in the sign-in directory makes the main window clear its data and go to the
// wall address. The fixture points the directory at a temporary folder and resets the last-seen
// stamp, which is shared by the whole process. Tests then write a stamp and trigger the check
// directly, by a focus event or through the polling loop. The check's result tells whether the
// window still lives, not whether a sign-out was found.
constexpr char kWall[] = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";
constexpr char kWallLine[] =
    "signed out elsewhere: clearing this app's cookies and showing the sign-in wall";

// Members are built in order, so the folder outlives the environment setting and the app. The app
// is already built when the constructor body sets the directory, so the tests rely on the
// directory being looked up later than that.
class SignoutWatch : public ::testing::Test {
 protected:
  SignoutWatch() {
    env_.set("TAMVO_SIGNIN_DIR", dir_.path().string());
    LAST_SEEN_SIGNED_OUT_AT.store(0);
  }
  // Replaces the whole file, and closes it at the end of the statement so that a check right after
  // it sees the full stamp.
  void write_stamp(const std::string& text) { std::ofstream(dir_ / "signed-out-at") << text; }
  shell::headless::WindowState main() { return app_.state("main"); }

  tq::testing::TempFolder dir_;
  tq::testing::ScopedEnv env_;
  SigninApp app_;
};

TEST_F(SignoutWatch, OnlyAStampNewerThanTheSeenOneActs) {
  struct Case {
    const char* stamp;  // nullptr: no stamp file
    std::int64_t seen;
    bool acts;
  };
  // Newer is strict: 1000 against a seen 1000 stays quiet and 1001 acts. Negative stamps compare
  // as numbers, so -5 is older than 0 but newer than -10. Blanks around 2000 are accepted.
  const Case cases[] = {
      {nullptr, 0, false}, {"1000\n", 1000, false}, {"999\n", 1000, false},
      {"-5\n", 0, false},  {"-5\n", -10, true},     {"letters\n", 0, false},
      {"", 0, false},      {"1001\n", 1000, true},  {" 2000 \n", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp ? c.stamp : "(no file)");
    std::filesystem::remove(dir_ / "signed-out-at");
    if (c.stamp) write_stamp(c.stamp);
    LAST_SEEN_SIGNED_OUT_AT.store(c.seen);
    // One app serves all the rows, so counts are compared with those taken here and not with zero.
    const int clears = main().browsing_data_clears;
    const auto navigations = app_.navigations("main").size();
    SigninLogCapture log;

    EXPECT_TRUE(check_signed_out_elsewhere(app_.main_window(), kWall));
    EXPECT_EQ(main().browsing_data_clears, clears + (c.acts ? 1 : 0));
    EXPECT_EQ(app_.navigations("main").size(), navigations + (c.acts ? 1 : 0));
    EXPECT_EQ(log.signin_lines().size(), c.acts ? 1u : 0u);
    if (c.acts) {
      EXPECT_EQ(app_.navigations("main").back(), kWall);
      EXPECT_EQ(log.signin_lines()[0], kWallLine);
      EXPECT_NE(LAST_SEEN_SIGNED_OUT_AT.load(), c.seen);
      // Taken as seen: the same stamp does not act again.
      EXPECT_TRUE(check_signed_out_elsewhere(app_.main_window(), kWall));
      EXPECT_EQ(main().browsing_data_clears, clears + 1);
    } else {
      EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), c.seen);
    }
  }
}

// Clearing does not depend on the wall address: 50 is newer than 0, so the data goes and the stamp
// is taken although nothing can be navigated.
TEST_F(SignoutWatch, AWallThatDoesNotParseStillClearsAndThenAsksWhetherTheWindowLives) {
  write_stamp("50\n");
  EXPECT_TRUE(check_signed_out_elsewhere(app_.main_window(), "not an address"));
  EXPECT_EQ(main().browsing_data_clears, 1);
  EXPECT_TRUE(app_.navigations("main").empty());
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 50);
}

TEST_F(SignoutWatch, AClosedWindowAnswersFalseWithOrWithoutANewStamp) {
  app_.app().page().user_close("main");
  EXPECT_FALSE(check_signed_out_elsewhere(app_.main_window(), kWall));
  write_stamp("60\n");
  EXPECT_FALSE(check_signed_out_elsewhere(app_.main_window(), kWall));
  EXPECT_FALSE(check_signed_out_elsewhere(app_.main_window(), "not an address"));
}

TEST_F(SignoutWatch, FocusGainedChecksAtOnceOnTheEventLoopAndOtherEventsDoNot) {
  ASSERT_TRUE(app_.main_window().on_event(window_focus_handler(app_.main_window(), kWall)));
  write_stamp("70\n");
  auto& page = app_.app().page();
  page.user_focus("main", false);
  // The empty task runs behind whatever the focus event queued. Without it the zero below could be
  // read before the handler had its turn.
  page.run_on_loop([] {});
  EXPECT_EQ(main().browsing_data_clears, 0);

  SigninLogCapture log;
  page.user_focus("main", true);
  page.run_on_loop([] {});
  EXPECT_EQ(main().browsing_data_clears, 1);
  EXPECT_EQ(app_.navigations("main"), std::vector<std::string>{kWall});
  EXPECT_EQ(log.signin_lines(), std::vector<std::string>{kWallLine});
  EXPECT_EQ(LAST_SEEN_SIGNED_OUT_AT.load(), 70);
}

TEST_F(SignoutWatch, TheLoopActsOnANewStampAndEndsAfterTheWindowCloses) {
  LAST_SEEN_SIGNED_OUT_AT.store(1000);
  write_stamp("1000\n");
  SigninLogCapture log;
  // The loop blocks until the window closes, so it gets a thread of its own.
  auto loop =
      std::async(std::launch::async, signed_out_watch_loop, app_.main_window(), std::string(kWall));
  // Two periods with an old stamp: nothing happens and the loop goes on.
  EXPECT_EQ(loop.wait_for(2 * kSignedOutWatchPeriod), std::future_status::timeout);
  EXPECT_EQ(main().browsing_data_clears, 0);

  write_stamp("1001\n");
  // Bounds the polling below, so a loop that does not act leads to failed expectations and not to
  // an endless wait.
  const auto deadline = std::chrono::steady_clock::now() + 4 * kSignedOutWatchPeriod;
  while (app_.navigations("main").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(app_.navigations("main"), std::vector<std::string>{kWall});
  EXPECT_EQ(main().browsing_data_clears, 1);

  // The window has to close before the test ends, because a future from std::async waits in its
  // destructor for the loop to return.
  app_.app().page().user_close("main");
  EXPECT_EQ(loop.wait_for(3 * kSignedOutWatchPeriod), std::future_status::ready);
  EXPECT_EQ(log.signin_lines(), std::vector<std::string>{kWallLine});
  EXPECT_EQ(main().browsing_data_clears, 1);
}

}  // namespace
}  // namespace tq::app
