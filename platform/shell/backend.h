// The boundary between the facility's logic (in the executable) and a
// backend: `gtk` in libtessolin-shell.so, or `headless`. Header-only on
// purpose: the shared library implements these classes without linking any
// static library of the executable. Plain types only (JSON travels as text).
//
// Threads: everything here runs on the UI thread (the thread in run()),
// except Backend::post, Backend::quit and Backend::on_ui_thread.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/network_overrides.h"
#include "platform/shell/window_options.h"

namespace tq::webview2 {
class Controller;
}

namespace tq::shell::backend {

using Result = std::expected<void, std::string>;  // error: display text

// One call from a frame, as the page side reports it.
struct RawCall {
  // The page half's JSON text: {"cmd": name, "args": value} or, for a raw
  // byte body, {"cmd": name, "bytes": text of U+0000..U+00FF, one per byte}.
  std::string message;
  std::string window_label;  // known to the backend, never the page's word
  std::string webview_label;
  std::string frame_url;   // what the sending frame's own document reported
  bool top_frame = false;  // sent by the top frame's document
  // Sends the one reply: ok with a JSON value, or not ok with a JSON error
  // value (both as JSON text). Callable from any thread, at most once.
  std::function<void(bool ok, std::string json)> reply;
};

struct LocalResource {
  std::string bytes;
  std::string content_type;
};

struct Config {
  std::string app_identifier;  // names the per-user data folders
  // Page world, every frame, document start, while the switch is on.
  std::vector<std::string> page_scripts;
  std::string isolated_script;  // the isolated-world half of the channel
  bool inject_page_interface = true;
  // Local content under this scheme ("tq://localhost/<path>").
  std::string local_scheme;
  std::function<std::optional<LocalResource>(std::string_view path)> local_resource;
  NetworkOverrides network;
  // The default window icon: 8-bit RGBA, rows from the top; empty for none.
  std::vector<unsigned char> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
};

// What a backend reports to the facility's logic.
class Host {
 public:
  virtual void deliver_call(RawCall call) = 0;
  virtual void window_focus(std::string_view label, bool gained) = 0;
  virtual void window_close_requested(std::string_view label) = 0;
  // The window's native object is gone; its Window* is invalid from now on.
  virtual void window_destroyed(std::string_view label) = 0;
  // A new top-frame document was committed: its page-side listeners are gone.
  virtual void page_committed(std::string_view label) = 0;

 protected:
  ~Host() = default;
};

struct WindowSpec {
  WindowOptions options;
  std::string url;  // the address to load (local pages already mapped)
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::optional<std::string> committed_url() = 0;
  virtual Result show() = 0;
  virtual Result focus() = 0;
  virtual Result close() = 0;  // destroys the window (Host::window_destroyed)
  virtual Result maximize() = 0;
  virtual Result unmaximize() = 0;
  virtual Result set_fullscreen(bool on) = 0;
  virtual Result set_decorations(bool on) = 0;
  virtual Result set_size(double width, double height) = 0;
  virtual Result center() = 0;
  virtual Result navigate(const std::string& url) = 0;
  // Runs `done` (on the UI thread) once the store is cleared.
  virtual void clear_browsing_data(std::function<void(Result)> done) = 0;
  // Hands an event message (JSON text) to the top frame's page half:
  // {"event": name, "payload": value, "ids": [handler ids]}.
  virtual void deliver_event(const std::string& message_json) = 0;
  virtual webview2::Controller* controller() = 0;
  virtual void* native_webview() = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result init(const Config& config, Host& host) = 0;
  // Runs the loop on this thread: first `on_start`, then events until
  // quit(); returns the exit code.
  virtual int run(std::function<void()> on_start) = 0;
  virtual void quit(int code) = 0;
  // Queues `fn` for the UI thread; false once the loop has ended.
  virtual bool post(std::function<void()> fn) = 0;
  virtual bool on_ui_thread() const = 0;
  // Owned by the backend until Host::window_destroyed.
  virtual std::expected<Window*, std::string> create_window(const WindowSpec& spec) = 0;
  // Spins the loop until `done()` holds (the gtk backend's awaits on the UI
  // thread, e.g. clearing browsing data from a UI-thread caller).
  virtual void iterate_until(const std::function<bool()>& done) = 0;
};

}  // namespace tq::shell::backend
