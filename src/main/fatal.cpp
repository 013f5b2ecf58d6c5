/*
 * Flushes standard output first, then prints the message and leaves through _Exit, skipping atexit
 * handlers.
 */
#include "src/main/fatal.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace tq::app {

void fatal(std::string_view message) {
  std::fflush(stdout);
  fmt::print(stderr, "{}\n", message);
  std::fflush(stderr);
  std::_Exit(kFatalExitCode);
}

}  // namespace tq::app
