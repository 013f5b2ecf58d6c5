// The setup step the window shell runs once when its event loop starts: the
// update slot, the start-up sign-in decision, the boot language, the main
// window with its start-up script, and the offline page.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "platform/http/client_options.h"
#include "platform/shell/error.h"
#include "platform/shell/shell.h"
#include "platform/shell/window_options.h"
#include "src/main/boot_language.h"

namespace tq::app {

struct SetupCapture {
  std::string title;
  std::string panel_url;
  // The sign-in client's network; only the demo build and tests set it.
  http::NetworkOverrides signin_network = {};
  // How the boot language is read; tests hand in their own `reg`.
  RegProgram reg = run_reg;
};

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr char kInvalidStartAddress[] = "invalid start address";

// What the main window opens: an external address when `start` begins with
// exactly "http" (case-sensitive) and parses, else the embedded
// "index.html". An address that begins with "http" and does not parse is an
// error (the start cannot go on).
std::expected<std::variant<shell::ExternalUrl, shell::LocalPage>, std::string> start_content(
    std::string_view start);

// The main window's settings around its address, title and init script.
shell::WindowOptions main_window_options(std::variant<shell::ExternalUrl, shell::LocalPage> content,
                                         std::string title, std::string init_script);

// Runs the steps in their order. Returns the window build's error; a start
// address that cannot be parsed ends the process ("invalid start address").
shell::Status setup_app(SetupCapture capture, shell::Shell& shell);

}  // namespace tq::app
