// Building and running the application:
//
//   tq::shell::Builder builder(backend);          // gtk (loaded) or headless
//   builder.command_handler(dispatch_command).setup(setup_app);
//   auto app = builder.build(std::move(context));
//   if (!app) { report app.error().text; }
//   app->run();                                   // never returns
#pragma once

#include <expected>
#include <functional>
#include <memory>

#include "platform/shell/app_context.h"
#include "platform/shell/backend.h"
#include "platform/shell/command.h"
#include "platform/shell/error.h"
#include "platform/shell/network_overrides.h"
#include "platform/shell/shell.h"

namespace tq::shell {

// Runs once on the UI thread when the event loop starts, before any window
// exists. An error ends the start: run() writes its text on standard error
// and ends the process with a failure status.
using SetupStep = std::function<Status(Shell& shell)>;

class App {
 public:
  App(std::shared_ptr<ShellCore> core, SetupStep setup);

  Shell handle() const;

  // Hands this thread to the event loop; the process ends with the exit
  // code asked for (or 0 when the last window closed).
  [[noreturn]] void run();

  // The same loop, returning instead of ending the process: the exit code,
  // or the setup step's error. For tests that run the loop in process.
  std::expected<int, Error> run_until_exit();

 private:
  std::shared_ptr<ShellCore> core_;
  SetupStep setup_;
};

class Builder {
 public:
  explicit Builder(std::shared_ptr<backend::Backend> backend);

  Builder& command_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  // Tests and the demo build only.
  Builder& network_overrides(NetworkOverrides overrides);

  // Fails when the backend cannot start (no display, a bad override).
  // Build once per Builder.
  std::expected<App, Error> build(AppContext context);

 private:
  std::shared_ptr<backend::Backend> backend_;
  CommandHandler handler_;
  SetupStep setup_;
  NetworkOverrides overrides_;
};

}  // namespace tq::shell
