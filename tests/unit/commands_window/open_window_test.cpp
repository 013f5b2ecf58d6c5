// tamvo_open_window through the page channel of the headless shell with the
// product's access table.
#include <gtest/gtest.h>

#include "scripts/init_script.h"
#include "src/main/panel_url.h"
#include "src/main/window_label.h"
#include "tests/unit/commands_window/command_app.h"

namespace tq::app::testing {
namespace {

using json::Value;

// Each test starts with a window labelled main already open, because the calls are sent as if from
// a page in that window.
class OpenWindow : public ::testing::Test {
 protected:
  OpenWindow() { app.open("main"); }
  // The arguments go through the page channel, so the access check and the argument decoding run
  // as well as the command itself. The reply is handed back unchecked, which leaves each test free
  // to expect success or a given error.
  shell::headless::Reply open(Value args) {
    return app.call("main", "tamvo_open_window", std::move(args));
  }
  // GoogleTest builds a new fixture for each test, so a window opened under tamvo-game in one test
  // is not there to be found in the next.
  CommandApp app;
};

TEST_F(OpenWindow, BuildsAFocusedWindowWithTheBridgeAndDefaults) {
  // The host is written in capitals and expected back in lower case, while path, query and
  // fragment stay as given. With no label in the arguments the window is looked up under
  // tamvo-game.
  ASSERT_EQ(open({{"url", "https://APP.tamvo.example/battle/7?x=1#f"}}), ok_null());
  const auto state = app.page().window_state("tamvo-game");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->url, "https://app.tamvo.example/battle/7?x=1#f");
  EXPECT_EQ(state->title, "Tamvo");
  EXPECT_EQ(state->width, 1280);
  EXPECT_EQ(state->height, 800);
  EXPECT_TRUE(state->visible);
  EXPECT_TRUE(state->focused);
  EXPECT_FALSE(state->centered);
  EXPECT_FALSE(state->maximized);
  EXPECT_FALSE(state->min_size);
  // Comparing the whole list also pins the count: one script, with the same text the helper builds
  // for the panel address.
  const std::vector<std::string> scripts = {other_window_init_script(kPanelUrl)};
  EXPECT_EQ(state->init_scripts, scripts);
  // The panel address has to be assigned at the very start of the script, so that the code after
  // it can read the variable.
  EXPECT_TRUE(state->init_scripts[0].starts_with(
      "window.__TQ_PANEL_URL=\"https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14\";"
      "\n"));
  EXPECT_EQ(state->init_scripts[0].find("__TQ_BOOT_LANG"), std::string::npos);
}

// Scheme and host are both judged on the parsed address. Text that does not parse gets "bad
// address", while an address that parses but has another scheme or host gets "foreign host
// refused". A port or a user name does not count against the host, but a trailing dot does.
TEST_F(OpenWindow, OnlyHttpsOnThePanelHostIsOpened) {
  struct Case {
    const char* url;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"http://app.tamvo.example/", "tamvo_open_window: foreign host refused"},
      {"https://qeno.tamvo.example/", "tamvo_open_window: foreign host refused"},
      {"https://tamvo.example/", "tamvo_open_window: foreign host refused"},
      {"https://app.tamvo.example.evil.example/", "tamvo_open_window: foreign host refused"},
      {"wss://app.tamvo.example/", "tamvo_open_window: foreign host refused"},
      {"not a url", "tamvo_open_window: bad address"},
      {"https://", "tamvo_open_window: bad address"},
      {"", "tamvo_open_window: bad address"},
      {"https://app.tamvo.example:8443/other/path", nullptr},
      {"https://user@app.tamvo.example/x", nullptr},
      {"  https://app.tamvo.example./", "tamvo_open_window: foreign host refused"},
  };
  // Counts accepted cases only, so refused ones share the next free label. The first eight cases
  // all try w0, the port case then opens w0, the user name case opens w1, and the last refusal
  // tries w2.
  int opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string label = "w" + std::to_string(opened);
    const auto reply = open({{"url", c.url}, {"label", label}});
    if (c.error != nullptr) {
      EXPECT_EQ(reply, rejected(c.error));
      // No earlier case has used this label, so a window found here could only come from the
      // refused call.
      EXPECT_FALSE(app.page().window_state(label));
    } else {
      EXPECT_EQ(reply, ok_null());
      EXPECT_TRUE(app.page().window_state(label));
      ++opened;
    }
  }
  // The port and path must survive the host check and reach the window unchanged.
  EXPECT_EQ(app.state("w0").url, "https://app.tamvo.example:8443/other/path");
}

TEST_F(OpenWindow, LabelsKeepOnlyPlainCharacters) {
  const std::string sixty(60, 'a');
  const std::string forty_eight(48, 'a');
  struct Case {
    std::optional<std::string> given;
    std::string label;
  };
  // In the fourth case the space, the slash, the Persian letter and the dots are dropped, the 47
  // b's and the c make 48 characters, and the d is cut. When nothing is left after dropping, the
  // default label is used.
  const Case cases[] = {
      {"tamvo-battle-Ab_9", "tamvo-battle-Ab_9"},
      {"tamvo battle/1", "tamvobattle1"},
      {sixty, forty_eight},
      // Dropped characters do not count towards the 48.
      {" /" + std::string(47, 'b') + "ژ..cd", std::string(47, 'b') + "c"},
      {"  ./?!", "tamvo-game"},
      {"", "tamvo-game"},
      {std::nullopt, "tamvo-game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.value_or("(none)"));
    EXPECT_EQ(opened_window_label(c.given), c.label);
  }
  // The loop tested the label function alone; these calls show that the command applies it, and
  // that a null label counts as a missing one.
  ASSERT_EQ(open({{"url", "https://app.tamvo.example/a"}, {"label", "tamvo battle/1"}}), ok_null());
  EXPECT_TRUE(app.page().window_state("tamvobattle1"));
  ASSERT_EQ(open({{"url", "https://app.tamvo.example/b"}, {"label", Value()}}), ok_null());
  EXPECT_TRUE(app.page().window_state("tamvo-game"));
}

TEST_F(OpenWindow, ASecondOpenOnlyBringsTheWindowForward) {
  ASSERT_EQ(open({{"url", "https://app.tamvo.example/first"},
                  {"label", "tamvo-battle-1"},
                  {"title", "First"},
                  {"width", 900},
                  {"height", 700}}),
            ok_null());
  // Focus is taken away first, so that finding the window focused at the end can only be the work
  // of the second call.
  app.page().user_focus("tamvo-battle-1", false);
  ASSERT_FALSE(app.state("tamvo-battle-1").focused);

  EXPECT_EQ(open({{"url", "https://app.tamvo.example/second"},
                  {"label", "tamvo-battle-1"},
                  {"title", "Second"},
                  {"width", 300}}),
            ok_null());
  // The second call's address, title and width are all ignored. Its missing height does not reset
  // the window to the default 800 either.
  const auto state = app.state("tamvo-battle-1");
  EXPECT_EQ(state.url, "https://app.tamvo.example/first");
  EXPECT_EQ(state.title, "First");
  EXPECT_EQ(state.width, 900);
  EXPECT_EQ(state.height, 700);
  EXPECT_TRUE(state.focused);
  // One navigation is the first load; a second would mean the page had been reloaded and its state
  // lost.
  EXPECT_EQ(state.navigations.size(), 1u);
}

TEST_F(OpenWindow, InnerSizeAndTitleRules) {
  struct Case {
    Value args;
    double width;
    double height;
    const char* title;
  };
  // Width is held to 480 through 7680 and height to 360 through 4320, with 1280 by 800 for a
  // missing or null value. A fraction such as 640.5 is kept. An empty title stays empty, whereas a
  // null one becomes the default.
  const Case cases[] = {
      {{{"width", 200}, {"height", 200}}, 480, 360, "Tamvo"},
      {{{"width", 9000}, {"height", 9000}, {"title", ""}}, 7680, 4320, ""},
      {{{"width", 640.5}, {"title", "بازی"}}, 640.5, 800, "بازی"},
      {{{"height", Value()}, {"title", Value()}}, 1280, 800, "Tamvo"},
  };
  int n = 0;
  // Taken by copy because the address and label are added to the arguments below, and the table is
  // const.
  for (auto c : cases) {
    // Each case needs its own label: a repeated one would bring the earlier window forward and
    // keep its old size.
    const std::string label = "size-" + std::to_string(n++);
    SCOPED_TRACE(label);
    c.args["url"] = "https://app.tamvo.example/";
    c.args["label"] = label;
    ASSERT_EQ(open(c.args), ok_null());
    const auto state = app.state(label);
    EXPECT_EQ(state.width, c.width);
    EXPECT_EQ(state.height, c.height);
    EXPECT_EQ(state.title, c.title);
  }
}

TEST_F(OpenWindow, ArgumentErrorsComeFirstAndOpenNothing) {
  EXPECT_EQ(open(Value::object()),
            rejected("invalid args `url` for command `tamvo_open_window`: command "
                     "tamvo_open_window missing required key url"));
  // A mistyped later argument fails even when the address would be refused.
  EXPECT_EQ(open({{"url", "http://elsewhere.example/"}, {"title", 5}}),
            rejected("invalid args `title` for command `tamvo_open_window`: invalid type: "
                     "integer `5`, expected a string"));
  EXPECT_EQ(open({{"url", "https://app.tamvo.example/"}, {"label", Value::array()}}).ok, false);
  // None of the failed calls got as far as a usable label, so a window opened by mistake would
  // most likely sit under the default one.
  EXPECT_FALSE(app.page().window_state("tamvo-game"));
}

TEST_F(OpenWindow, BuildFailuresAndPanelAddressFailuresAreReplied) {
  // A failed build replies the shell's own text.
  EXPECT_EQ(window_build_error_text(std::unexpected(shell::Error{"no display"})),
            std::unexpected(std::string("no display")));

  // This request skips the page channel and has no calling window, so the function can be given a
  // panel address of the test's choosing.
  DirectCall call(app.shell(), std::nullopt, "tamvo_open_window",
                  {{"url", "https://app.tamvo.example/"}});
  open_window_for_panel(call.request, "not a panel");
  // The whole list is compared, so a second reply would fail too. The error arrives as JSON text,
  // hence the quotes inside the string.
  const std::vector<std::pair<bool, std::string>> expected = {
      {false, R"("tamvo_open_window: no panel address")"}};
  EXPECT_EQ(call.replies, expected);
}

// The label decides the access. The table admits tamvo-battle-* but has no pattern that matches
// tamvo-game, although both windows show pages of the same host.
TEST_F(OpenWindow, OpenedGameWindowsHaveNoAccessButBattleWindowsDo) {
  ASSERT_EQ(open({{"url", "https://app.tamvo.example/game"}}), ok_null());
  ASSERT_EQ(open({{"url", "https://app.tamvo.example/battle"}, {"label", "tamvo-battle-1"}}),
            ok_null());
  EXPECT_EQ(app.call("tamvo-game", "tamvo_window_ctl", {{"op", "size"}}),
            rejected("Command tamvo_window_ctl not allowed by ACL"));
  EXPECT_EQ(app.call("tamvo-game", "tts_available"),
            rejected("Command tts_available not allowed by ACL"));
  EXPECT_EQ(app.call("tamvo-battle-1", "tamvo_window_ctl", {{"op", "size"}, {"width", 500}}),
            ok_null());
  // Reading the state back proves that the command ran, not merely that it was let through.
  EXPECT_EQ(app.state("tamvo-battle-1").width, 500);
  // The battle window may open windows too.
  EXPECT_EQ(app.call("tamvo-battle-1", "tamvo_open_window",
                     {{"url", "https://app.tamvo.example/x"}, {"label", "tamvo-battle-2"}}),
            ok_null());
  EXPECT_TRUE(app.page().window_state("tamvo-battle-2"));
}

}  // namespace
}  // namespace tq::app::testing
