// Program entry. The sign-in flags come first: with one of them the program
// answers on the command line and opens no window.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "src/main/signin_cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  if (const auto exit_code = tq::app::run_signin_cli(args)) return *exit_code;

  fmt::print(stderr, "tessolin: this build has no window shell yet; only {} and {} work\n",
             tq::app::kSigninStateFlag, tq::app::kSignoutFlag);
  return 1;
}
