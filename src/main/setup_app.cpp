/*
 * Brings the application up in a fixed order: shared state for the commands, the sign-in decision,
 * the main window, then the hooks that need that window. choose_start_address gives a hand-off
 * address or the panel address, start_content turns it into an external or embedded page, and
 * main_window_options wraps the result. The panel address stays the reference for the init script,
 * the offline page and the sign-out watch even when the window starts at a hand-off address.
 */
#include "src/main/setup_app.h"

#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "platform/url/url.h"
#include "scripts/init_script.h"
#include "src/main/app_title.h"
#include "src/main/fatal.h"
#include "src/main/offline_page_hook.h"
#include "src/main/shared_session_resume.h"
#include "src/signin/signin_commands.h"
#include "src/signin/signin_switch.h"
#include "src/signin/signout_watch.h"
#include "src/update/update_slot.h"

namespace tq::app {
namespace {

bool begins_with_http(std::string_view text) {
  return text.size() >= 4 && text.substr(0, 4) == "http";
}

// The hand-off address when the shared sign-in resumes, else the panel address.
std::string choose_start_address(const SetupCapture& capture) {
  if (!shared_signin_enabled()) {
    signin_log("start: off");
    return capture.panel_url;
  }
  auto resumed = resume_shared_session(capture.panel_url, capture.signin_network);
  if (resumed) {
    signin_log("start: shared session → ticket hand-off");
    return std::move(*resumed);
  }
  signin_log(fmt::format("start: own sign-in ({})", resume_failure_word(resumed.error())));
  return capture.panel_url;
}

}  // namespace

std::expected<std::variant<shell::ExternalUrl, shell::LocalPage>, std::string> start_content(
    std::string_view start) {
  if (!begins_with_http(start)) return shell::LocalPage{"index.html"};
  const auto url = weburl::parse(start);
  if (!url) return std::unexpected(kInvalidStartAddress);
  // Opens the parser's serialised form, not the text as given.
  return shell::ExternalUrl{std::string(url->href())};
}

shell::WindowOptions main_window_options(std::variant<shell::ExternalUrl, shell::LocalPage> content,
                                         std::string title, std::string init_script) {
  shell::WindowOptions options;
  options.label = std::string(kMainWindowLabel);
  options.content = std::move(content);
  options.title = std::move(title);
  options.inner_size = {1280, 800};
  options.min_inner_size = shell::LogicalSize{480, 360};
  options.maximized = true;
  options.visible = true;
  options.init_scripts = {std::move(init_script)};
  options.drag_drop_handling = false;
  return options;
}

shell::Status setup_app(SetupCapture capture, shell::Shell& shell) {
  (void)shell.manage(std::make_shared<update::UpdateSlot>());
  // The sign-in commands reach the platform the way the start-up resume does
  // (the demo build's proxy and certificate; nothing in a default build).
  (void)shell.manage(std::make_shared<SigninNetwork>(SigninNetwork{capture.signin_network}));

  // This can wait for the device lock and the platform, and the window is not built until it
  // returns.
  const std::string start = choose_start_address(capture);
  auto content = start_content(start);
  if (!content) fatal(content.error());

  const std::string boot_language = read_boot_language(shell.context().config, capture.reg);
  auto window = shell.build_window(
      main_window_options(std::move(*content), capture.title,
                          main_window_init_script(capture.panel_url, boot_language)));
  if (!window) return std::unexpected(window.error());

  // The offline page leads back to the panel address, so a value without the "http" prefix gets no
  // hook.
  if (begins_with_http(capture.panel_url)) {
    OfflineHookData hook{localized_app_title(), capture.panel_url};
    (void)window->with_webview([hook = std::move(hook)](webview2::Controller& controller) mutable {
      // The lambda is mutable because the hook is moved out of its capture, which leaves nothing
      // for a second run.
      install_offline_page_hook(std::move(hook), controller);
    });
  }

  if (shared_signin_enabled()) {
    (void)window->on_event(window_focus_handler(*window, capture.panel_url));
    try {
      // std::thread copies its arguments, so the detached loop has its own window handle and
      // address after this function returns. A thread that cannot start throws system_error.
      std::thread(signed_out_watch_loop, *window, capture.panel_url).detach();
    } catch (const std::system_error&) {
      fatal("failed to spawn thread");
    }
  }
  return {};
}

}  // namespace tq::app
