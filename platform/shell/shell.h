// The application handle: state, windows, events, the UI thread, exit, and
// the async runtime. Copyable and thread-safe.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/shell/error.h"
#include "platform/shell/runtime.h"
#include "platform/shell/state_registry.h"
#include "platform/shell/window.h"
#include "platform/shell/window_options.h"

namespace tq::shell {

struct AppContext;

// Event names: letters, digits, "-", "/", ":" and "_", at least one.
bool is_valid_event_name(std::string_view name);

using EventListenerId = std::uint64_t;

class Shell {
 public:
  explicit Shell(std::shared_ptr<ShellCore> core);

  const AppContext& context() const;

  // Managed state by type: a second registration keeps the first value.
  template <class T>
  bool manage(std::shared_ptr<T> value) const {
    return state().manage<T>(std::move(value));
  }
  template <class T>
  std::shared_ptr<T> state_of() const {
    return state().get<T>();
  }

  std::optional<Window> window(std::string_view label) const;
  // Builds a window with its webview. The label must be new and not empty.
  std::expected<Window, Error> build_window(WindowOptions options) const;

  // Sends the event to the listeners of every webview and to the native
  // listeners. Fails only for an invalid event name.
  Status emit(std::string_view event, const json::Value& payload) const;
  // The same with the payload as ready JSON text, which the pages receive as
  // written (member order kept; json::Value would sort it). Fails also for a
  // payload that is not exactly one JSON value.
  Status emit_json(std::string_view event, std::string_view payload_json) const;
  // Only to the listeners of the webview labelled `target`.
  Status emit_to(std::string_view target, std::string_view event, const json::Value& payload) const;
  // Native listeners run on the emitting thread.
  EventListenerId listen(std::string_view event,
                         std::function<void(const json::Value& payload)> listener) const;
  void unlisten(EventListenerId id) const;

  // Runs `fn` on the UI thread later. False when the event loop is gone.
  bool post_to_ui(std::function<void()> fn) const;
  bool on_ui_thread() const;

  // Ends the event loop; the process ends with `code`. Fails when the loop
  // is already gone (the caller may then end the process itself).
  Status exit(int code) const;

  Runtime& runtime() const;
  template <class F>
  auto run_task(F&& fn) const {
    return runtime().run_task(std::forward<F>(fn));
  }
  template <class F>
  auto run_blocking(F&& fn) const {
    return runtime().run_blocking(std::forward<F>(fn));
  }

 private:
  StateRegistry& state() const;
  std::shared_ptr<ShellCore> core_;
};

}  // namespace tq::shell
