#include "demo/command_line.h"

#include <charconv>

#include <fmt/format.h>

namespace tq::demo {
namespace {

std::optional<int> port_number(std::string_view text) {
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
    return std::nullopt;
  return port;
}

}  // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view option = args[i];
    auto value = [&]() -> std::expected<std::string_view, std::string> {
      if (i + 1 >= args.size()) return std::unexpected(fmt::format("{} needs a value", option));
      return args[++i];
    };
    auto port_value = [&](int& out) -> std::expected<void, std::string> {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      auto port = port_number(*text);
      if (!port) return std::unexpected(fmt::format("{}: not a port number: {}", option, *text));
      out = *port;
      return {};
    };
    std::expected<void, std::string> ok;
    if (option == "--help") {
      line.help = true;
    } else if (option == "--port") {
      ok = port_value(line.platform.port);
    } else if (option == "--control-port") {
      ok = port_value(line.control_port);
    } else if (option == "--no-proxy") {
      line.platform.with_proxy = false;
    } else if (option == "--down") {
      line.platform.start_down = true;
    } else if (option == "--state-dir" || option == "--host" || option == "--refresh-token" ||
               option == "--page" || option == "--refuse" || option == "--fail" ||
               option == "--hang") {
      auto text = value();
      if (!text) return std::unexpected(text.error());
      if (option == "--state-dir") {
        line.state_folder = std::filesystem::path(*text);
      } else if (option == "--host") {
        line.platform.hosts.emplace_back(*text);
      } else if (option == "--refresh-token") {
        line.refresh_tokens.emplace_back(*text);
      } else if (option == "--page") {
        auto eq = text->find('=');
        if (eq == std::string_view::npos || !text->starts_with('/'))
          return std::unexpected(fmt::format("--page needs PATH=FILE with PATH from /: {}", *text));
        line.pages.emplace_back(std::string(text->substr(0, eq)),
                                std::filesystem::path(text->substr(eq + 1)));
      } else {
        if (!text->starts_with('/'))
          return std::unexpected(fmt::format("{}: a path starts with /: {}", option, *text));
        line.switches.emplace_back(std::string(*text), *parse_switch_mode(option.substr(2)));
      }
    } else {
      return std::unexpected(fmt::format("unknown option: {}", option));
    }
    if (!ok) return std::unexpected(ok.error());
  }
  return line;
}

}  // namespace tq::demo
