/*
 * Fills the backend's configuration from an application context, starts the backend and runs its
 * loop. build makes the ShellCore first, because the configuration is read from the context it
 * holds and the backend reports to it as its Host. The App that results shares this core with the
 * Shell handles it gives out. run is run_until_exit followed by the end of the process.
 */
#include "platform/shell/builder.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/shell/local_content.h"
#include "platform/shell/page_interface.h"
#include "platform/shell/shell_core.h"

namespace tq::shell {

App::App(std::shared_ptr<ShellCore> core, SetupStep setup)
    : core_(std::move(core)), setup_(std::move(setup)) {}

Shell App::handle() const {
  return Shell(core_);
}

std::expected<int, Error> App::run_until_exit() {
  std::optional<Error> setup_error;
  // Set before the loop is entered, so the flag is already true when the setup step runs.
  core_->loop_running = true;
  int code = core_->backend().run([&] {
    if (!setup_) return;
    Shell shell(core_);
    if (Status status = setup_(shell); !status) {
      setup_error = status.error();
      // This only ends the loop. The 1 does not reach the caller, because setup_error is looked at
      // before the code is returned.
      core_->backend().quit(1);
    }
  });
  core_->loop_running = false;
  core_->forget_windows();
  if (setup_error) return std::unexpected(*setup_error);
  return code;
}

void App::run() {
  auto result = run_until_exit();
  // _Exit neither flushes streams nor runs exit handlers, so buffered output has to be written out
  // first. The error text below is printed after this and needs its own flush.
  std::fflush(nullptr);
  if (!result) {
    fmt::print(stderr, "{}\n", result.error().text);
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  // Worker threads may still be busy; no destructor runs under them.
  std::_Exit(*result);
}

Builder::Builder(std::shared_ptr<backend::Backend> backend) : backend_(std::move(backend)) {}

Builder& Builder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::network_overrides(NetworkOverrides overrides) {
  overrides_ = std::move(overrides);
  return *this;
}

std::expected<App, Error> Builder::build(AppContext context) {
  if (!backend_) return std::unexpected(Error{"no window-shell backend"});
  // The context moves into the core, so everything below reads it through `ctx` and no longer from
  // the parameter.
  auto core = std::make_shared<ShellCore>(backend_, std::move(context), std::move(handler_));
  const AppContext& ctx = core->context();

  backend::Config config;
  config.app_identifier = ctx.config.identity.identifier;
  config.inject_page_interface = ctx.config.app.global_script_interface;
  // With the switch off, both the page scripts and the isolated script stay empty.
  if (config.inject_page_interface) {
    for (std::string_view script : ctx.page_interface_scripts)
      config.page_scripts.emplace_back(script);
    config.isolated_script = std::string(isolated_channel_script());
  }
  config.local_scheme = std::string(kLocalScheme);
  // A plain pointer, so this function does not keep the core alive and must not be called after it
  // is gone. The core is itself given the backend, so a shared pointer here could tie the two into
  // a cycle.
  config.local_resource = [core = core.get()](std::string_view path) {
    return load_local_resource(core->context().assets, path);
  };
  config.network = std::move(overrides_);
  const WindowIcon& icon = ctx.default_window_icon;
  // An icon whose byte count disagrees with its measures is left out and the build goes on without
  // it; 32 by 32 needs 4096 bytes. The product is formed in size_t, not in the 32 bits of the
  // fields. The empty test is needed because a 0 by 0 icon passes the first one.
  if (icon.rgba.size() == std::size_t{icon.width} * icon.height * 4 && !icon.rgba.empty()) {
    config.icon_rgba.assign(icon.rgba.begin(), icon.rgba.end());
    config.icon_width = static_cast<int>(icon.width);
    config.icon_height = static_cast<int>(icon.height);
  }

  if (auto started = backend_->init(config, *core); !started) {
    return std::unexpected(Error{started.error()});
  }
  return App(std::move(core), std::move(setup_));
}

}  // namespace tq::shell
