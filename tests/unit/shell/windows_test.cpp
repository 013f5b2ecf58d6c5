/*
 * Drives the shell through HeadlessApp, whose event loop runs on a thread of its own while the
 * test body acts from another. Shell and Window handles are used from the test thread and from
 * workers, and their effects are read back from the window state kept by the headless page.
 * finish() joins the loop thread, so a test must first make the loop end, by an exit, by closing
 * the last window or by a failing setup; otherwise it would block.
 */
#include <gtest/gtest.h>

#include <future>

#include "shell_fixture.h"

namespace tq::shell::testing {
namespace {

// State is looked up by type, and this type is local to the file, so the first lookup must find
// nothing.
struct Counter {
  int value = 0;
};

TEST(StateTest, SecondRegistrationKeepsTheFirst) {
  HeadlessApp app(test_context({}), nullptr);
  Shell shell = app.shell();
  EXPECT_EQ(shell.state_of<Counter>(), nullptr);
  EXPECT_TRUE(shell.manage(std::make_shared<Counter>(Counter{1})));
  // The refused object is dropped and the value stays 1; handles that already point at the first
  // object remain right.
  EXPECT_FALSE(shell.manage(std::make_shared<Counter>(Counter{2})));
  EXPECT_EQ(shell.state_of<Counter>()->value, 1);
}

TEST(WindowsTest, OperationsFromAWorkerAreDoneOnTheLoop) {
  HeadlessApp app(test_context({}), nullptr);
  Shell shell = app.shell();
  WindowOptions options = window_at("main", kOwnPage);
  // Built hidden, so that show() has a change to make that the visible flag can prove.
  options.visible = false;
  options.min_inner_size = LogicalSize{480, 360};
  options.init_scripts = {"window.a=1"};
  ASSERT_TRUE(shell.build_window(options));

  // The lambda copies the shell handle, so the worker does not depend on the test's local
  // variable.
  auto done = shell.run_task([shell] {
    Window w = *shell.window("main");
    // The list is evaluated in order and in full before a status is looked at, so an early failure
    // does not keep the later operations from running; the first failure is then what the task
    // returns.
    std::vector<Status> results = {w.show(),
                                   w.maximize(),
                                   w.set_fullscreen(true),
                                   w.set_decorations(false),
                                   w.set_size({1000, 700}),
                                   w.center(),
                                   w.navigate("https://app.tamvo.example/b"),
                                   w.clear_browsing_data()};
    for (const Status& s : results) {
      if (!s) return s;
    }
    return w.focus();
  });
  // get() tells whether the job could be joined, value() unwraps the Status it returned, and the
  // assertion tests that Status.
  ASSERT_TRUE(done.get().value());

  auto state = *app.page().window_state("main");
  EXPECT_TRUE(state.visible && state.focused && state.maximized && state.fullscreen);
  EXPECT_FALSE(state.decorated);
  EXPECT_EQ(state.width, 1000);
  EXPECT_EQ(state.height, 700);
  EXPECT_TRUE(state.centered);
  EXPECT_EQ(state.browsing_data_clears, 1);
  EXPECT_EQ(state.url, "https://app.tamvo.example/b");
  EXPECT_EQ(state.init_scripts, std::vector<std::string>{"window.a=1"});
  EXPECT_EQ(shell.window("main")->current_url().value(), "https://app.tamvo.example/b");
}

TEST(WindowsTest, LabelsAreUniqueAndLocalPagesUseTheLocalScheme) {
  HeadlessApp app(test_context({}), nullptr);
  Shell shell = app.shell();
  WindowOptions local;
  local.label = "main";
  local.content = LocalPage{"index.html"};
  ASSERT_TRUE(shell.build_window(local));
  EXPECT_EQ(app.page().window_state("main")->url, "tq://localhost/index.html");
  // A taken label is an error that names the label, not a second window and not the existing one.
  EXPECT_EQ(shell.build_window(local).error().text, "a window labelled main already exists");
  local.label = "";
  // Only the label changes while the content stays valid, so the refusal is due to the empty
  // label.
  EXPECT_FALSE(shell.build_window(local));
  EXPECT_FALSE(shell.window("nobody"));
}

TEST(WindowsTest, ClosedWindowsFailAndTheLastOneEndsTheLoop) {
  HeadlessApp app(test_context({}), nullptr);
  Shell shell = app.shell();
  Window main = *shell.build_window(window_at("main", kOwnPage));
  Window other = *shell.build_window(window_at("other", kOwnPage));
  std::vector<WindowEvent> seen;
  // The vector is read below without a lock, which relies on each event having been delivered by
  // the time user_focus() or close() returns.
  ASSERT_TRUE(main.on_event([&seen](WindowEvent e) { seen.push_back(e); }));

  app.page().user_focus("main", true);
  app.page().user_focus("main", false);
  ASSERT_TRUE(main.close());
  EXPECT_EQ(seen, (std::vector<WindowEvent>{WindowEvent::FocusGained, WindowEvent::FocusLost,
                                            WindowEvent::Destroyed}));
  // A handle may outlive its window: calls on it then fail with an error naming the label.
  EXPECT_EQ(main.show().error().text, "window main is closed");
  EXPECT_FALSE(shell.window("main"));
  EXPECT_TRUE(shell.window("other"));  // the process goes on with it

  // This was the last open window, so the loop ends by itself with code 0.
  app.page().user_close("other");
  EXPECT_EQ(app.finish().value(), 0);
}

TEST(AppTest, ExitFromAWorkerEndsTheLoopWithItsCode) {
  HeadlessApp app(test_context({}), nullptr);
  Shell shell = app.shell();
  // Waiting for the task makes sure the exit has been asked for before finish() joins the loop.
  shell.run_task([shell] { return shell.exit(7); }).get();
  EXPECT_EQ(app.finish().value(), 7);
  // The handle still exists after the loop has ended, and work given to it is refused at once
  // instead of being queued for a loop that will not run it.
  EXPECT_EQ(shell.exit(1).error().text, "the event loop is gone");
  EXPECT_FALSE(shell.post_to_ui([] {}));
}

TEST(AppTest, SetupRunsOnceOnTheLoopAndItsErrorEndsTheStart) {
  int runs = 0;
  bool on_ui = false;
  HeadlessApp ok(test_context({}), nullptr, [&](Shell& shell) -> Status {
    ++runs;
    on_ui = shell.on_ui_thread();
    return {};
  });
  // runs and on_ui are plain variables written on the loop thread, so an empty job is sent through
  // the loop before they are read here.
  ok.page().run_on_loop([] {});
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(on_ui);

  HeadlessApp failing(test_context({}), nullptr,
                      [](Shell&) -> Status { return fail("window build failed"); });
  // A failing setup does not make the HeadlessApp constructor throw; the error comes out as the
  // result of the loop.
  auto result = failing.finish();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "window build failed");
}

}  // namespace
}  // namespace tq::shell::testing
