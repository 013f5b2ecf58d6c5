// Builds a gtk app with one window whose setup asks, from a worker thread,
// for an exit with the code given as the first argument. run() never returns.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"

int main(int argc, char** argv) {
  int code = argc > 1 ? std::atoi(argv[1]) : 0;
  auto backend = tq::shell::load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) {
    std::fprintf(stderr, "%s\n", backend.error().c_str());
    return 100;
  }
  tq::shell::Builder builder(*backend);
  builder.setup([code](tq::shell::Shell& shell) -> tq::shell::Status {
    tq::shell::WindowOptions options;
    options.label = "main";
    options.content = tq::shell::ExternalUrl{"about:blank"};
    if (auto built = shell.build_window(options); !built) return std::unexpected(built.error());
    std::thread([shell, code] { (void)shell.exit(code); }).detach();
    return {};
  });
  auto app = builder.build(tq::shell::AppContext{});
  if (!app) return 101;
  app->run();
}
