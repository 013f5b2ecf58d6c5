// A handle to one window and the webview that fills it. Copyable and
// thread-safe: every operation works from every thread. On the UI thread it
// runs at once; from another thread it is a request to the event loop,
// awaited. Once the window is closed, operations fail with "window <label>
// is closed".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/shell/error.h"
#include "platform/shell/window_options.h"

namespace tq::webview2 {
class Controller;
}

namespace tq::shell {

class ShellCore;
struct WindowRecord;

enum class WindowEvent {
  FocusGained,
  FocusLost,
  CloseRequested,
  Destroyed,
};

class Window {
 public:
  Window(std::shared_ptr<ShellCore> core, std::shared_ptr<WindowRecord> record);

  const std::string& label() const;

  // The top frame's committed address, never a provisional one.
  std::expected<std::string, Error> current_url() const;

  Status show() const;
  Status focus() const;
  Status close() const;
  Status maximize() const;
  Status unmaximize() const;
  Status set_fullscreen(bool on) const;
  Status set_decorations(bool on) const;
  Status set_size(LogicalSize size) const;  // inner size, logical pixels
  Status center() const;
  Status navigate(const std::string& url) const;
  // Cookies, storage and caches of the persistent store this webview uses.
  Status clear_browsing_data() const;

  // Listens to this window's events; the listener runs on the UI thread.
  Status on_event(std::function<void(WindowEvent)> listener) const;

  // Runs `fn` on the UI thread with the platform webview (the offline page's
  // Edge-webview calls). From another thread the call waits for it to run.
  Status with_webview(std::function<void(webview2::Controller&)> fn) const;

  // For tests and the gtk test tier: the native webview (WebKitWebView*),
  // valid on the UI thread only; nullptr on the headless backend.
  void* native_webview() const;

 private:
  std::shared_ptr<ShellCore> core_;
  std::shared_ptr<WindowRecord> record_;
};

}  // namespace tq::shell
