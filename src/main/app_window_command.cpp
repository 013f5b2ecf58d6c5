/*
 * Answers a page's request to open another address in a new process of the same executable.
 * open_app_window reads the argument, checks it against the panel's address, asks the launcher for
 * the program and starts it. A step that fails rejects the request and ends the call, so nothing
 * starts before the checks have passed.
 */
#include "src/main/app_window_command.h"

#include <system_error>

#include "platform/os/process.h"
#include "platform/shell/args.h"
#include "platform/url/url.h"
#include "src/main/panel_url.h"

namespace tq::app {

InstanceLauncher system_instance_launcher() {
  InstanceLauncher launcher;
  launcher.executable = []() -> std::expected<std::filesystem::path, std::string> {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected(error.message());
    return path;
  };
  launcher.start = [](const std::filesystem::path& program,
                      const std::vector<std::string>& args) -> std::expected<void, std::string> {
    os::ProcessSpec spec;
    spec.program = program;
    spec.args = args;
    if (auto started = os::start_detached(spec); !started) {
      return std::unexpected(started.error().message);
    }
    return {};
  };
  return launcher;
}

void open_app_window(shell::CommandRequest& request, const InstanceLauncher& launcher) {
  const auto url = shell::required_string(request, "url");
  if (!url) return request.reject(url.error());

  const auto panel = weburl::parse(kPanelUrl);
  if (!panel) return request.reject(std::string(kNoPanelAddress));
  const auto address = weburl::parse(*url);
  if (!address) return request.reject(std::string(kBadAddress));
  // Both hosts are compared in the form the parser gives them; path and query are free to differ.
  if (address->scheme() != "https" || !address->has_host() ||
      address->host_text() != panel->host_text()) {
    return request.reject(std::string(kForeignHostRefused));
  }

  const auto program = launcher.executable();
  if (!program) return request.reject(program.error());
  // The normalised address, not the page's text: the new instance compares
  // hosts as the parser writes them.
  if (auto started = launcher.start(*program, {std::string(address->href())}); !started) {
    return request.reject(started.error());
  }
  // The null reply says that the process was started, not that its window has opened.
  request.reply(nullptr);
}

void tamvo_open_app_window(shell::CommandRequest& request) {
  // Built on the first call and reused; the language runs this initialisation once even under
  // concurrent calls.
  static const InstanceLauncher launcher = system_instance_launcher();
  open_app_window(request, launcher);
}

}  // namespace tq::app
