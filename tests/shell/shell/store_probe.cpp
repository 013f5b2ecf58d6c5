// One program instance on a given data folder, for the shared-store test:
//   store_probe URL DATA_DIR LEAF_PEM HOST NAME HOLD_MS
// loads URL, sets the cookie NAME=1, prints the page's cookies once it has,
// stays HOLD_MS more, then ends through run().
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <webkit2/webkit2.h>

#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "platform/shell/page_interface.h"

using namespace tq::shell;

// Injects a script that sets the cookie on load and sends the page's cookies to the report
// command, whose handler prints them and starts the timed exit. Overrides and handlers are
// registered before build(). Failures before the loop starts have their own exit codes: 2 for the
// argument count, 3 for the backend, 4 for the build.
int main(int argc, char** argv) {
  if (argc != 7) return 2;
  std::string url = argv[1], name = argv[5];
  int hold_ms = std::atoi(argv[6]);
  std::ifstream pem_file(argv[3]);
  std::stringstream pem;
  pem << pem_file.rdbuf();

  auto backend = load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) return 3;
  NetworkOverrides overrides;
  overrides.pinned_leaves.push_back({argv[4], pem.str()});
  overrides.data_dir = std::string(argv[2]) + "/data";
  overrides.cache_dir = std::string(argv[2]) + "/cache";
  Builder builder(*backend);
  builder.network_overrides(overrides);
  builder.command_handler([name, hold_ms](CommandRequest& request) {
    if (request.command != "report") return false;
    std::printf("%s\n",
                std::get<tq::json::Value>(request.args)["cookies"].get<std::string>().c_str());
    // Stdout is block-buffered on a pipe, so without this the line would stay in the process
    // during the hold.
    std::fflush(stdout);
    request.reply(nullptr);
    Shell shell = request.shell;
    // Waiting on a separate thread lets the handler return, so the window stays live during the
    // hold.
    std::thread([shell, hold_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
      (void)shell.exit(0);
    }).detach();
    return true;
  });
  builder.setup([url, name](Shell& shell) -> Status {
    WindowOptions options;
    options.label = "main";
    options.content = ExternalUrl{url};
    // For NAME "first" the cookie is "first=1; max-age=3600; Secure". The max-age makes it
    // persistent, so a later process can find it; Secure requires an https URL.
    options.init_scripts = {"addEventListener('load', () => { document.cookie = '" + name +
                            "=1; max-age=3600; Secure'; window.__TQ_SHELL__.core.invoke('report', "
                            "{cookies: document.cookie}); });"};
    if (auto built = shell.build_window(options); !built) return std::unexpected(built.error());
    return {};
  });
  AppContext context;
  context.check_app_commands = false;
  context.page_interface_scripts = {page_interface_script()};
  auto app = builder.build(std::move(context));
  if (!app) return 4;
  app->run();
}
