/*
 * Turns calls on the public handle into calls on the shared core, which owns the state, windows,
 * listeners and runtime. Event names are checked here before an emit goes on, because the core's
 * emit does not check them. Failures come back as a Status, an empty optional or false.
 */
#include "platform/shell/shell.h"

#include "platform/shell/shell_core.h"

namespace tq::shell {

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // "app:ready/1" passes; "app.ready" and "my event" do not. The ranges are ASCII, so the UTF-8
    // bytes of an accented letter fail too.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Shell::Shell(std::shared_ptr<ShellCore> core) : core_(std::move(core)) {}

const AppContext& Shell::context() const {
  return core_->context();
}

StateRegistry& Shell::state() const {
  return core_->state();
}

std::optional<Window> Shell::window(std::string_view label) const {
  auto record = core_->find_window(label);
  if (!record) return std::nullopt;
  return Window(core_, std::move(record));
}

std::expected<Window, Error> Shell::build_window(WindowOptions options) const {
  return core_->build_window(std::move(options));
}

Status Shell::emit(std::string_view event, const json::Value& payload) const {
  if (!is_valid_event_name(event)) return fail("invalid event name");
  core_->emit(event, payload, std::nullopt);
  return {};
}

Status Shell::emit_json(std::string_view event, std::string_view payload_json) const {
  if (!is_valid_event_name(event)) return fail("invalid event name");
  // Native listeners get the parsed value, the pages the original text. The core pastes that text
  // unchanged into a larger JSON message, so it has to be one complete value.
  auto payload = json::parse_strict(payload_json);
  if (!payload) return fail("invalid event payload");
  core_->emit(event, *payload, std::nullopt, std::string(payload_json));
  return {};
}

Status Shell::emit_to(std::string_view target, std::string_view event,
                      const json::Value& payload) const {
  if (!is_valid_event_name(event)) return fail("invalid event name");
  // With a target the core skips the native listeners. A label that matches no window still
  // returns success, with nothing delivered.
  core_->emit(event, payload, std::string(target));
  return {};
}

EventListenerId Shell::listen(std::string_view event,
                              std::function<void(const json::Value& payload)> listener) const {
  return core_->listen(std::string(event), std::move(listener));
}

void Shell::unlisten(EventListenerId id) const {
  core_->unlisten(id);
}

bool Shell::post_to_ui(std::function<void()> fn) const {
  return core_->backend().post(std::move(fn));
}

bool Shell::on_ui_thread() const {
  return core_->backend().on_ui_thread();
}

Status Shell::exit(int code) const {
  // The flag starts out false, so this also fails before the loop has been marked as running.
  if (!core_->loop_running.load()) return fail("the event loop is gone");
  core_->backend().quit(code);
  return {};
}

Runtime& Shell::runtime() const {
  return core_->runtime();
}

}  // namespace tq::shell
