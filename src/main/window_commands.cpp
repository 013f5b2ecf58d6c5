/*
 * Lets a page change its own window or open another one on the panel's host. Both commands read
 * their arguments first and reject at the first bad one, before a window is changed or built.
 * tamvo_window_ctl passes the operation to control and replies with its status. tamvo_open_window
 * supplies the built-in panel address to open_window_for_panel, which checks the host, looks for
 * an open window with the same label and otherwise builds a new one.
 */
#include "src/main/window_commands.h"

#include "platform/shell/args.h"
#include "platform/shell/shell.h"
#include "platform/shell/window_options.h"
#include "platform/url/url.h"
#include "scripts/init_script.h"
#include "src/main/panel_url.h"
#include "src/main/window_label.h"
#include "src/main/window_size_rule.h"

namespace tq::app {
namespace {

using shell::Status;
using shell::Window;

// Turns a status into the request's one reply: null on success, the error's text otherwise.
void reply_status(shell::CommandRequest& request, const Status& status) {
  if (status) {
    request.reply(nullptr);
  } else {
    request.reject(status.error().text);
  }
}

// The way back from fullscreen and maximized: both are left first, and stay
// left when the size cannot be set.
Status resize(const Window& window, std::optional<double> width, std::optional<double> height) {
  (void)window.set_fullscreen(false);
  (void)window.unmaximize();
  // Only this step can make the resize fail; the results of the other three are ignored.
  if (auto set = window.set_size(kResizeRule.apply(width, height)); !set) return set;
  (void)window.center();
  return {};
}

Status bring_forward(const Window& window) {
  (void)window.show();
  // The focus decides the outcome, while a failed show is ignored.
  return window.focus();
}

Status control(const Window& window, std::string_view op, std::optional<double> width,
               std::optional<double> height) {
  // The only operation that uses width and height.
  if (op == "size") return resize(window, width, height);
  if (op == "close") return window.close();
  if (op == "front") return bring_forward(window);
  if (op == "framed") return window.set_decorations(true);
  if (op == "frameless") return window.set_decorations(false);
  if (op == "maximize") return window.maximize();
  if (op == "fullscreen") return window.set_fullscreen(true);
  // Matching is exact, so "Close" ends here too.
  return shell::fail(std::string(kUnknownWindowOp));
}

// Only the address must be https; the panel gives nothing but its host. Ports and paths are not
// compared.
bool same_host(const weburl::Url& address, const weburl::Url& panel) {
  return address.scheme() == "https" && address.has_host() &&
         address.host_text() == panel.host_text();
}

}  // namespace

std::string default_window_title(std::optional<std::string> title) {
  return title ? std::move(*title) : std::string(kDefaultWindowTitle);
}

// Replaces the shell's error by its text, which the caller can pass straight to reject.
std::expected<Window, std::string> window_build_error_text(
    std::expected<Window, shell::Error> built) {
  if (!built) return std::unexpected(std::move(built.error().text));
  return std::move(*built);
}

void tamvo_window_ctl(shell::CommandRequest& request) {
  auto window = shell::calling_window(request);
  if (!window) return request.reject(window.error());
  auto op = shell::required_string(request, "op");
  if (!op) return request.reject(op.error());
  auto width = shell::optional_f64(request, "width");
  if (!width) return request.reject(width.error());
  auto height = shell::optional_f64(request, "height");
  if (!height) return request.reject(height.error());
  reply_status(request, control(*window, *op, *width, *height));
}

void tamvo_open_window(shell::CommandRequest& request) {
  open_window_for_panel(request, kPanelUrl);
}

void open_window_for_panel(shell::CommandRequest& request, std::string_view panel_url) {
  auto url = shell::required_string(request, "url");
  if (!url) return request.reject(url.error());
  auto width = shell::optional_f64(request, "width");
  if (!width) return request.reject(width.error());
  auto height = shell::optional_f64(request, "height");
  if (!height) return request.reject(height.error());
  auto label = shell::optional_string(request, "label");
  if (!label) return request.reject(label.error());
  auto title = shell::optional_string(request, "title");
  if (!title) return request.reject(title.error());

  // Parsed before the request's address, so an unusable panel address is the error reported when
  // both are bad.
  const auto panel = weburl::parse(panel_url);
  if (!panel) return request.reject(std::string(kOpenWindowNoPanelAddress));
  const auto address = weburl::parse(*url);
  if (!address) return request.reject(std::string(kOpenWindowBadAddress));
  // Comes before the label lookup, so a foreign address does not even bring an open window
  // forward.
  if (!same_host(*address, *panel)) return request.reject(std::string(kOpenWindowForeignHost));

  const std::string window_label = opened_window_label(*label);
  // An open window is only brought forward: the request's address, size
  // and title are not applied to it.
  if (auto existing = request.shell.window(window_label)) {
    (void)existing->show();
    (void)existing->focus();
    return request.reply(nullptr);
  }

  shell::WindowOptions options;
  options.label = window_label;
  // Opens the parsed address that passed the host check, in its serialised form, not the request's
  // raw text.
  options.content = shell::ExternalUrl{std::string(address->href())};
  options.title = default_window_title(std::move(*title));
  options.inner_size = kOpenedWindowRule.apply(*width, *height);
  options.focused = true;
  options.init_scripts = {other_window_init_script(panel->href())};
  auto built = window_build_error_text(request.shell.build_window(std::move(options)));
  // Only a failed build rejects; the window exists by the time it is focused, so that result is
  // ignored.
  if (!built) return request.reject(built.error());
  (void)built->focus();
  request.reply(nullptr);
}

}  // namespace tq::app
