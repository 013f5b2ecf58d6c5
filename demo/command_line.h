// The command line of the tamvo-demo-platform program.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/demo_platform.h"
#include "demo/switches.h"

namespace tq::demo {

inline constexpr char kUsage[] =
    "usage: tamvo-demo-platform [option...]\n"
    "  --port N               HTTPS port on 127.0.0.1 (default: a free one)\n"
    "  --no-proxy             run no CONNECT proxy (the test sandbox serves on 443)\n"
    "  --control-port N       control port on 127.0.0.1 (default: a free one)\n"
    "  --state-dir DIR        where the ports and certificates go\n"
    "                         (default: $XDG_RUNTIME_DIR/tamvo-demo)\n"
    "  --host NAME            a demo host (repeatable; default: the platform's hosts)\n"
    "  --refuse PATH          answer 401 on PATH (repeatable; also --fail, --hang)\n"
    "  --fail PATH            answer 500 on PATH\n"
    "  --hang PATH            never answer on PATH\n"
    "  --down                 start with the HTTPS listener closed\n"
    "  --refresh-token TEXT   a refresh token the account accepts (repeatable)\n"
    "  --page PATH=FILE       serve FILE at PATH (repeatable)\n"
    "  --help\n";

struct CommandLine {
  PlatformOptions platform{.port = 0, .hosts = {}, .with_proxy = true, .start_down = false};
  int control_port = 0;
  std::optional<std::filesystem::path> state_folder;
  std::vector<std::pair<std::string, SwitchMode>> switches;
  std::vector<std::string> refresh_tokens;
  std::vector<std::pair<std::string, std::filesystem::path>> pages;
  bool help = false;
};

// `args` without the program name.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args);

}  // namespace tq::demo
