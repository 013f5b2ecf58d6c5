// tamvo_open_app_window: starts a second instance of this program on another
// address of the panel's host.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/command.h"

namespace tq::app {

inline constexpr std::string_view kNoPanelAddress = "tamvo_open_app_window: no panel address";
inline constexpr std::string_view kBadAddress = "bad address";
inline constexpr std::string_view kForeignHostRefused = "foreign host refused";

// How the new instance is started; errors are the system's display texts.
struct InstanceLauncher {
  // The running executable.
  std::function<std::expected<std::filesystem::path, std::string>()> executable;
  // Starts `program` with `args`, standard streams inherited, not waited for.
  std::function<std::expected<void, std::string>(const std::filesystem::path& program,
                                                 const std::vector<std::string>& args)>
      start;
};

// /proc/self/exe, started detached.
InstanceLauncher system_instance_launcher();

// Takes "url"; it must be https on the host of PANEL_URL. The new instance
// gets the parsed address in its serialised form as its one argument.
void tamvo_open_app_window(shell::CommandRequest& request);
void open_app_window(shell::CommandRequest& request, const InstanceLauncher& launcher);

}  // namespace tq::app
