// Program entry. The sign-in flags come first: with one of them the program
// answers on the command line and opens no window. Otherwise it loads the
// window shell and opens the panel.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "context/embedded_assets.h"
#include "platform/os/environment.h"
#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "src/main/app_title.h"
#include "src/main/context_thread.h"
#include "src/main/demo_network.h"
#include "src/main/dispatcher.h"
#include "src/main/fatal.h"
#include "src/main/panel_url.h"
#include "src/main/setup_app.h"
#include "src/main/signin_cli.h"
#include "tq/settings.h"

namespace {

// WebKit's DMA-BUF renderer and compositing fail on many machines without
// GPU access; a value the user set stays, even the empty text.
void set_webkit_switches() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (!tq::os::env_is_set(name)) tq::os::set_env(name, "1");
  }
}

[[noreturn]] void normal_start(const std::vector<std::string>& args) {
  using namespace tq;
  set_webkit_switches();
  app::SetupCapture capture{
      .title = app::localized_app_title(),
      .panel_url = app::choose_panel_url(args.size() > 1 ? std::optional<std::string_view>(args[1])
                                                         : std::nullopt),
  };

  auto backend = shell::load_gtk_backend();
  if (!backend) {
    fmt::print(stderr, "tessolin: cannot load the window shell: {}\n", backend.error());
    std::exit(EXIT_FAILURE);
  }
  shell::Builder builder(std::move(*backend));
  builder.command_handler(app::dispatch_command);
  if constexpr (settings::kDemoBuild) {
    auto demo = app::read_demo_network();
    if (!demo) {
      fmt::print(stderr, "tessolin: the demo platform is not running: {}\n", demo.error());
      std::exit(EXIT_FAILURE);
    }
    builder.network_overrides(demo->webview);
    capture.signin_network = demo->signin;
  }
  builder.setup([capture = std::move(capture)](shell::Shell& shell) mutable {
    return app::setup_app(std::move(capture), shell);
  });

  auto context = app::build_context_on_big_stack(context::embedded_assets());
  if (!context) {
    fmt::print(stderr, "failed to create the generated application context: {}\n",
               context.error().message);
    std::exit(app::kFatalExitCode);
  }

  auto built = builder.build(std::move(*context));
  if (!built) {
    fmt::print(stderr, "error while running tamvo desktop shell: {}\n", built.error().text);
    std::exit(app::kFatalExitCode);
  }
  built->run();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (const auto exit_code = tq::app::run_signin_cli(args)) return *exit_code;
  normal_start(args);
}
