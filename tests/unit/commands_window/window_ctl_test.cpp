// tamvo_window_ctl on the calling window, through the page channel of the
// headless shell with the product's access table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/shell/args.h"
#include "tests/unit/commands_window/command_app.h"

namespace tq::app::testing {
namespace {

using json::Value;

// The arguments are kept as JSON text so that a null and a missing key can be told apart; the
// sizes are those expected after clamping.
struct SizeCase {
  const char* args;
  double width;
  double height;
};

// No window is opened here, since some tests depend on exactly which windows exist: closing the
// last one ends the event loop.
class WindowCtl : public ::testing::Test {
 protected:
  CommandApp app;
};

TEST_F(WindowCtl, SizeClampsLeavesFullscreenAndMaximizedAndCentres) {
  // Width is held to 320 through 7680 and height to 240 through 4320. So -5 becomes 320 and 1e300
  // becomes 4320, while 1000.5 lies in range and keeps its fraction. Missing and null both give
  // 1280 by 800.
  const SizeCase cases[] = {
      {R"({"op":"size"})", 1280, 800},
      {R"({"op":"size","width":null,"height":null})", 1280, 800},
      {R"({"op":"size","width":100})", 320, 800},
      {R"({"op":"size","width":10000})", 7680, 800},
      {R"({"op":"size","height":100})", 1280, 240},
      {R"({"op":"size","height":5000})", 1280, 4320},
      {R"({"op":"size","width":-5,"height":1e300})", 320, 4320},
      {R"({"op":"size","width":1000.5,"height":700})", 1000.5, 700},
  };
  app.open("main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Every round sets both states again because the size call of the round before has cleared
    // them. Without this, later cases would have nothing to leave.
    ASSERT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "fullscreen"}}), ok_null());
    ASSERT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "maximize"}}), ok_null());
    // Makes sure the starting state is real before the size call is credited with ending it.
    ASSERT_TRUE(app.state("main").fullscreen && app.state("main").maximized);
    EXPECT_EQ(app.call("main", "tamvo_window_ctl", Value::parse(c.args)), ok_null());
    const auto state = app.state("main");
    EXPECT_EQ(state.width, c.width);
    EXPECT_EQ(state.height, c.height);
    EXPECT_TRUE(state.centered);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_FALSE(state.maximized);
  }
}

TEST_F(WindowCtl, EachOpActsOnTheCallingWindowOnly) {
  // Both windows start hidden, so a visible main must be the result of the front call, and the
  // second window shows whether the call reached further than its caller.
  app.open("main", kPanelPage, /*visible=*/false);
  app.open("tamvo-battle-1", kPanelPage, /*visible=*/false);

  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "front"}}), ok_null());
  EXPECT_TRUE(app.state("main").visible);
  EXPECT_TRUE(app.state("main").focused);
  EXPECT_FALSE(app.state("tamvo-battle-1").visible);

  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "frameless"}}), ok_null());
  EXPECT_FALSE(app.state("main").decorated);
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "framed"}}), ok_null());
  EXPECT_TRUE(app.state("main").decorated);
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "maximize"}}), ok_null());
  EXPECT_TRUE(app.state("main").maximized);
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "fullscreen"}}), ok_null());
  EXPECT_TRUE(app.state("main").fullscreen);

  // A battle window may call it too: the command has no own-page guard.
  EXPECT_EQ(app.call("tamvo-battle-1", "tamvo_window_ctl", {{"op", "close"}}), ok_null());
  // The caller is now the other window, which proves that the target follows the calling window
  // and is not fixed to main.
  EXPECT_TRUE(app.state("tamvo-battle-1").closed);
  EXPECT_FALSE(app.state("main").closed);
}

TEST_F(WindowCtl, OnlyTheExactOpNamesAreKnown) {
  app.open("main");
  // Taken before the refused calls, to compare the width with afterwards.
  const auto before = app.state("main");
  // Names differing only in case or by a space are refused, so there is no trimming or case
  // folding. The empty name gets the same reply as an unknown one.
  for (const char* op :
       {"Size", "SIZE", "size ", " size", "", "minimize", "unfullscreen", "Close"}) {
    SCOPED_TRACE(op);
    EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", op}}),
              rejected("tamvo_window_ctl: unknown op"));
  }
  const auto after = app.state("main");
  EXPECT_EQ(after.width, before.width);
  EXPECT_FALSE(after.closed);
  EXPECT_FALSE(after.centered);
}

TEST_F(WindowCtl, ArgumentErrorsStopBeforeAnyWindowOperation) {
  app.open("main");
  // Fullscreen serves as a tell-tale: a size operation that had started would have left it.
  app.call("main", "tamvo_window_ctl", {{"op", "fullscreen"}});
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", Value::object()),
            rejected("invalid args `op` for command `tamvo_window_ctl`: command tamvo_window_ctl "
                     "missing required key op"));
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", 3}}),
            rejected("invalid args `op` for command `tamvo_window_ctl`: invalid type: integer "
                     "`3`, expected a string"));
  // Taken in order even for ops that do not use them: the size is checked
  // before anything happens.
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "size"}, {"height", "800"}}),
            rejected("invalid args `height` for command `tamvo_window_ctl`: invalid type: string "
                     "\"800\", expected f64"));
  // The close operation has no use for a width, yet a mistyped one still fails the call and the
  // window stays open.
  EXPECT_EQ(app.call("main", "tamvo_window_ctl", {{"op", "close"}, {"width", true}}).ok, false);
  EXPECT_TRUE(app.state("main").fullscreen);
  EXPECT_FALSE(app.state("main").closed);
}

// Access depends on both the window label and the page's host. private-1 passes through the
// private-* pattern, tamvo-game matches no pattern, and a battle label does not help a page from
// elsewhere.
TEST_F(WindowCtl, WindowsWithoutAccessAreRefusedByTheShell) {
  app.open("main");
  app.open("tamvo-game");
  app.open("private-1");
  EXPECT_EQ(app.call("tamvo-game", "tamvo_window_ctl", {{"op", "close"}}),
            rejected("Command tamvo_window_ctl not allowed by ACL"));
  EXPECT_FALSE(app.state("tamvo-game").closed);
  EXPECT_EQ(app.call("private-1", "tamvo_window_ctl", {{"op", "maximize"}}), ok_null());
  // A page on a host outside the platform's is refused as well.
  app.open("tamvo-battle-2", "https://elsewhere.example/");
  EXPECT_EQ(app.call("tamvo-battle-2", "tamvo_window_ctl", {{"op", "close"}}),
            rejected("Command tamvo_window_ctl not allowed by ACL"));
}

TEST_F(WindowCtl, AFailedOperationRepliesTheShellsTextOnce) {
  app.open("main");  // keeps the loop running: it ends with the last window
  auto window = app.open("tamvo-battle-3");
  ASSERT_TRUE(window.close());
  for (const char* op : {"size", "close", "front", "framed", "maximize"}) {
    SCOPED_TRACE(op);
    // The closed window's handle is passed in directly, because a page in a closed window could no
    // longer send the call.
    DirectCall call(app.shell(), window, "tamvo_window_ctl", {{"op", op}});
    tamvo_window_ctl(call.request);
    // Exactly one reply is expected, also for size, which changes several things on the window and
    // must not report a failure for each.
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, R"("window tamvo-battle-3 is closed")"}};
    EXPECT_EQ(call.replies, expected);
  }
}

TEST_F(WindowCtl, AnOperationWhileTheLoopEndsFailsInsteadOfWaiting) {
  auto window = app.open("tamvo-battle-3");
  // Unlike the test before, no other window keeps the loop alive here.
  ASSERT_TRUE(window.close());  // the last window: the loop ends meanwhile
  DirectCall call(app.shell(), window, "tamvo_window_ctl", {{"op", "size"}});
  tamvo_window_ctl(call.request);
  ASSERT_EQ(call.replies.size(), 1u);
  // Either text is right, depending on how far the loop has got when the operation arrives. What
  // matters is that the call returns with a single reply instead of hanging.
  EXPECT_THAT(call.replies[0].second, ::testing::AnyOf(R"("window tamvo-battle-3 is closed")",
                                                       R"("the event loop is gone")"));
}

TEST_F(WindowCtl, ACallerThatIsNoWebviewWindowGetsTheShellsArgumentError) {
  // An empty window stands for a caller that is not a webview window.
  DirectCall call(app.shell(), std::nullopt, "tamvo_window_ctl", {{"op", "size"}});
  tamvo_window_ctl(call.request);
  ASSERT_EQ(call.replies.size(), 1u);
  // Replies are recorded as JSON text, so the constant is dumped the same way to gain its quotes
  // and any escapes.
  EXPECT_EQ(call.replies[0].second,
            json::dump_compact(Value(std::string(shell::kNotWebviewWindow))));
}

}  // namespace
}  // namespace tq::app::testing
