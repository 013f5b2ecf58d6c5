// A headless application serving the sign-in commands, with a main window
// and a battle window on the panel's host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/signin/signin_commands.h"
#include "tests/unit/shell/shell_fixture.h"
#include "tests/unit/signin_commands/signin_dispatcher.h"

namespace tq::app::testing {

using shell::testing::kOwnPage;

// Holds the running application together with the record of its tasks in flight. tasks_ must stay
// declared before app_: the dispatcher is given it during construction, and members are destroyed
// in reverse, so app_ goes first.
class SigninApp {
 public:
  static constexpr char kBattle[] = "tamvo-battle-1";

  explicit SigninApp(http::NetworkOverrides overrides = {})
      : tasks_(std::make_shared<TasksInFlight>()),
        app_(shell::testing::test_context(kSigninCommands), signin_dispatcher(tasks_)) {
    // Registered before a window exists, so a command sent from a page finds the network settings
    // in place.
    app_.shell().manage(std::make_shared<SigninNetwork>(SigninNetwork{std::move(overrides)}));
    main_ = *app_.shell().build_window(shell::testing::window_at("main", kOwnPage));
    EXPECT_TRUE(app_.shell().build_window(shell::testing::window_at(kBattle, kOwnPage)));
  }
  ~SigninApp() {
    main_.reset();
    // Runs while app_ is still alive, since members are destroyed only after this body; tasks
    // still at work can finish against a running application.
    tasks_->wait_idle();
  }

  shell::headless::Reply call(const std::string& window, const std::string& command,
                              const std::string& args = "{}") {
    // Blocks until the reply arrives. The call is made as from kOwnPage, an origin the access
    // table admits for both window labels.
    return app_.page().call(window, kOwnPage, command, args).get();
  }
  shell::headless::Reply call_main(const std::string& command, const std::string& args = "{}") {
    return call("main", command, args);
  }

  shell::headless::WindowState state(const std::string& label) {
    return *app_.page().window_state(label);
  }
  // The addresses the window was sent to after it opened.
  std::vector<std::string> navigations(const std::string& label) {
    auto all = state(label).navigations;
    // The first entry is the address the window was opened with. Only the copy is shortened, so
    // repeated calls give the same answer.
    if (!all.empty()) all.erase(all.begin());
    return all;
  }
  const shell::Window& main_window() const { return *main_; }
  shell::testing::HeadlessApp& app() { return app_; }

 private:
  std::shared_ptr<TasksInFlight> tasks_;
  shell::testing::HeadlessApp app_;
  std::optional<shell::Window> main_;
};

}  // namespace tq::app::testing
