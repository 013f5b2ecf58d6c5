// Lets the script tests run the text functions of scripts/:
//   scripts_probe literal                 stdin -> js_string_literal
//   scripts_probe literal-for-html        stdin -> js_string_literal_for_html_script
//   scripts_probe main-init-script LANG   stdin (the panel address) -> main_window_init_script
//   scripts_probe other-init-script       stdin (the panel address) -> other_window_init_script
//   scripts_probe offline-page STATUS TITLE RETRY_URL
// The result goes to standard output, unchanged.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "scripts/init_script.h"
#include "scripts/js_literal.h"
#include "scripts/offline_page_text.h"

namespace {

std::string read_stdin() {
  std::ostringstream in;
  in << std::cin.rdbuf();
  return std::move(in).str();
}

int usage() {
  std::fputs(
      "usage: scripts_probe literal | literal-for-html | main-init-script LANG |"
      " other-init-script | offline-page STATUS TITLE URL\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view mode = argv[1];
  std::string out;
  if (mode == "literal" && argc == 2) {
    out = tq::app::js_string_literal(read_stdin());
  } else if (mode == "literal-for-html" && argc == 2) {
    out = tq::app::js_string_literal_for_html_script(read_stdin());
  } else if (mode == "main-init-script" && argc == 3) {
    out = tq::app::main_window_init_script(read_stdin(), argv[2]);
  } else if (mode == "other-init-script" && argc == 2) {
    out = tq::app::other_window_init_script(read_stdin());
  } else if (mode == "offline-page" && argc == 5) {
    const std::string_view status_text = argv[2];
    int status = 0;
    const auto [end, error] =
        std::from_chars(status_text.data(), status_text.data() + status_text.size(), status);
    if (error != std::errc() || end != status_text.data() + status_text.size()) return usage();
    out = tq::app::render_offline_page(argv[3], status, argv[4]);
  } else {
    return usage();
  }
  std::cout.write(out.data(), static_cast<std::streamsize>(out.size()));
  return std::cout.good() ? 0 : 1;
}
