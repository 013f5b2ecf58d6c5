// The shared state behind every Shell, Window and App handle, and the
// backend's Host. Internal to the facility: product code uses shell.h,
// window.h and builder.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/shell/app_context.h"
#include "platform/shell/backend.h"
#include "platform/shell/command.h"
#include "platform/shell/error.h"
#include "platform/shell/runtime.h"
#include "platform/shell/state_registry.h"
#include "platform/shell/window.h"

namespace tq::shell {

struct WindowRecord {
  explicit WindowRecord(std::string window_label) : label(std::move(window_label)) {}

  const std::string label;
  // The fields below are touched on the UI thread only.
  backend::Window* native = nullptr;  // nullptr once the window is gone
  std::vector<std::function<void(WindowEvent)>> listeners;
  // Page listeners of the current top-frame document: handler id -> event.
  std::map<std::uint64_t, std::string> page_listeners;
};

class ShellCore final : public backend::Host, public std::enable_shared_from_this<ShellCore> {
 public:
  ShellCore(std::shared_ptr<backend::Backend> backend, AppContext context, CommandHandler handler);

  const AppContext& context() const { return context_; }
  backend::Backend& backend() const { return *backend_; }
  const CommandHandler& handler() const { return handler_; }
  StateRegistry& state() { return state_; }
  Runtime& runtime() { return runtime_; }

  // Runs `fn` on the UI thread: at once there, else as an awaited request
  // to the event loop. Fails when the loop is gone.
  Status on_ui(const std::function<Status()>& fn);

  std::shared_ptr<WindowRecord> find_window(std::string_view label);
  std::expected<Window, Error> build_window(WindowOptions options);
  std::vector<std::shared_ptr<WindowRecord>> windows();

  // Delivers an event to the page listeners of every window (or of the one
  // labelled `target`) and, without a target, to the native listeners.
  // With `payload_text`, the pages get that text in place of the value's.
  void emit(std::string_view event, const json::Value& payload,
            const std::optional<std::string>& target,
            std::optional<std::string> payload_text = std::nullopt);
  std::uint64_t listen(std::string event, std::function<void(const json::Value&)> listener);
  void unlisten(std::uint64_t id);

  std::atomic<bool> loop_running{false};

  // Once the loop has ended: drops every window record with its listeners,
  // which may hold Window handles (and so this core) themselves.
  void forget_windows();

  // backend::Host
  void deliver_call(backend::RawCall call) override;
  void window_focus(std::string_view label, bool gained) override;
  void window_close_requested(std::string_view label) override;
  void window_destroyed(std::string_view label) override;
  void page_committed(std::string_view label) override;

 private:
  void notify(std::string_view label, WindowEvent event);
  void deliver_to_pages(const std::string& event, const std::string& payload_text,
                        const std::optional<std::string>& target);

  std::shared_ptr<backend::Backend> backend_;
  AppContext context_;
  CommandHandler handler_;
  StateRegistry state_;

  std::mutex windows_mutex_;
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> windows_;

  struct NativeListener {
    std::string event;
    std::function<void(const json::Value&)> fn;
  };
  std::mutex listeners_mutex_;
  std::map<std::uint64_t, std::shared_ptr<NativeListener>> native_listeners_;
  std::uint64_t next_listener_ = 1;

  // Last: its threads stop first, while everything they use still exists.
  Runtime runtime_;
};

}  // namespace tq::shell
