/*
 * Keeps the window records and native listeners, and moves work between calling threads and the UI
 * thread. Building a window is a request the caller waits for; an event is delivered to native
 * listeners on the calling thread and then handed to the UI thread for the pages. Backend reports
 * come in by window label, are passed to that window's listeners and update its record. The two
 * mutexes guard the maps, and listeners are called with neither held, so they may call back into
 * the core.
 */
#include "platform/shell/shell_core.h"

#include <future>

#include <fmt/format.h>

#include "platform/shell/channel.h"
#include "platform/shell/local_content.h"
#include "platform/shell/shell.h"

namespace tq::shell {

ShellCore::ShellCore(std::shared_ptr<backend::Backend> backend, AppContext context,
                     CommandHandler handler)
    : backend_(std::move(backend)), context_(std::move(context)), handler_(std::move(handler)) {}

Status ShellCore::on_ui(const std::function<Status()>& fn) {
  // On the UI thread the call must be direct: waiting here for a job queued to this same thread
  // would never end.
  if (backend_->on_ui_thread()) return fn();
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  // Only the posted job holds the promise: dropped unrun, it breaks it.
  if (!backend_->post([done = std::move(done), fn] { done->set_value(fn()); })) {
    return fail("the event loop is gone");
  }
  try {
    return result.get();
  } catch (const std::future_error&) {
    // The loop ended with the request still queued.
    return fail("the event loop is gone");
  }
}

std::shared_ptr<WindowRecord> ShellCore::find_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  // The map compares with std::less<>, so the view is looked up without building a string. The
  // returned pointer keeps the record alive even after the window leaves the map.
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<WindowRecord>> ShellCore::windows() {
  std::lock_guard lock(windows_mutex_);
  std::vector<std::shared_ptr<WindowRecord>> all;
  for (auto& [label, record] : windows_) all.push_back(record);
  return all;
}

std::expected<Window, Error> ShellCore::build_window(WindowOptions options) {
  std::shared_ptr<WindowRecord> built;
  Status status = on_ui([&]() -> Status {
    if (options.label.empty()) return fail("a window needs a label");
    // The check and the later insert lock separately, yet two builders cannot both pass with one
    // label, because both steps run within a single job on the UI thread.
    if (find_window(options.label)) {
      return fail(fmt::format("a window labelled {} already exists", options.label));
    }
    if (options.drag_drop_handling) return fail("the shell has no drag-and-drop handling");
    backend::WindowSpec spec{options, {}};
    if (const auto* local = std::get_if<LocalPage>(&options.content)) {
      spec.url = local_page_url(local->path);
    } else {
      spec.url = std::get<ExternalUrl>(options.content).url;
    }
    auto record = std::make_shared<WindowRecord>(options.label);
    {
      // Listed before the native window exists: its first events find it.
      std::lock_guard lock(windows_mutex_);
      windows_.emplace(options.label, record);
    }
    auto native = backend_->create_window(spec);
    if (!native) {
      std::lock_guard lock(windows_mutex_);
      // Takes the early entry back out, so the label can be used again after a failed build.
      windows_.erase(options.label);
      return fail(native.error());
    }
    // Until this is set, deliver_to_pages skips the record, although find_window already returns
    // it.
    record->native = *native;
    built = record;
    return {};
  });
  if (!status) return std::unexpected(status.error());
  return Window(shared_from_this(), built);
}

void ShellCore::emit(std::string_view event, const json::Value& payload,
                     const std::optional<std::string>& target,
                     std::optional<std::string> payload_text) {
  if (!target) {
    // Listeners are collected under the lock and called after it is released, so one may call
    // listen or unlisten without blocking on the mutex. The shared pointers keep a listener valid
    // if it is removed meanwhile; it can then still get this event.
    std::vector<std::shared_ptr<NativeListener>> matching;
    {
      std::lock_guard lock(listeners_mutex_);
      for (auto& [id, listener] : native_listeners_) {
        if (listener->event == event) matching.push_back(listener);
      }
    }
    for (auto& listener : matching) listener->fn(payload);
  }
  std::string name(event);
  std::string text = payload_text ? std::move(*payload_text) : json::dump_compact(payload);
  // Page listeners belong to the UI thread, so other threads post the delivery. The job holds a
  // pointer to the core, which keeps it alive until the job has run or been dropped.
  if (backend_->on_ui_thread()) return deliver_to_pages(name, text, target);
  auto self = shared_from_this();
  backend_->post(
      [self, name, text = std::move(text), target] { self->deliver_to_pages(name, text, target); });
}

void ShellCore::deliver_to_pages(const std::string& event, const std::string& payload_text,
                                 const std::optional<std::string>& target) {
  for (auto& record : windows()) {
    if (record->native == nullptr || (target && record->label != *target)) continue;
    json::Value ids = json::Value::array();
    for (auto& [id, name] : record->page_listeners) {
      if (name == event) ids.push_back(id);
    }
    // Each window gets at most one message, carrying the ids of all its matching handlers. Event
    // "saved" with payload {"b":1,"a":2} and handlers 3 and 7 becomes
    // {"event":"saved","payload":{"b":1,"a":2},"ids":[3,7]}.
    if (ids.empty()) continue;
    // Put together as text so that the payload reaches the page as written.
    record->native->deliver_event(fmt::format(R"({{"event":{},"payload":{},"ids":{}}})",
                                              json::dump_compact(event), payload_text,
                                              json::dump_compact(ids)));
  }
}

std::uint64_t ShellCore::listen(std::string event,
                                std::function<void(const json::Value&)> listener) {
  std::lock_guard lock(listeners_mutex_);
  // Ids count up from 1 and are not reused after unlisten, so an old id cannot remove a newer
  // listener.
  std::uint64_t id = next_listener_++;
  native_listeners_.emplace(
      id, std::make_shared<NativeListener>(NativeListener{std::move(event), std::move(listener)}));
  return id;
}

void ShellCore::unlisten(std::uint64_t id) {
  std::lock_guard lock(listeners_mutex_);
  native_listeners_.erase(id);
}

void ShellCore::deliver_call(backend::RawCall call) {
  handle_call(*this, std::move(call));
}

void ShellCore::notify(std::string_view label, WindowEvent event) {
  auto record = find_window(label);
  if (!record) return;
  // A listener may add listeners; iterate over a copy.
  auto listeners = record->listeners;
  for (auto& listener : listeners) listener(event);
}

void ShellCore::window_focus(std::string_view label, bool gained) {
  notify(label, gained ? WindowEvent::FocusGained : WindowEvent::FocusLost);
}

void ShellCore::window_close_requested(std::string_view label) {
  notify(label, WindowEvent::CloseRequested);
}

void ShellCore::window_destroyed(std::string_view label) {
  // Listeners hear of the end while the record is still in the map, so they can still look the
  // window up by its label.
  notify(label, WindowEvent::Destroyed);
  bool last = false;
  std::vector<std::function<void(WindowEvent)>> listeners;
  {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    // An unknown label stops here, so a second report for the same window cannot reach the quit
    // below.
    if (it == windows_.end()) return;
    // Handles may outlive the map entry; the null pointer tells them that the native window is
    // gone.
    it->second->native = nullptr;
    it->second->page_listeners.clear();
    // A listener that holds its own window would keep the record alive.
    listeners.swap(it->second->listeners);
    windows_.erase(it);
    last = windows_.empty();
  }
  // Runs after the lock is released, since destroying a listener's captures may run code that
  // needs windows_mutex_.
  listeners.clear();
  // The process lives as long as its last window.
  if (last) backend_->quit(0);
}

void ShellCore::forget_windows() {
  std::map<std::string, std::shared_ptr<WindowRecord>, std::less<>> records;
  {
    std::lock_guard lock(windows_mutex_);
    // Emptying the map first means the listeners are destroyed without the lock. Clearing them
    // breaks the ownership circle from core to record to listener to Window handle and back to the
    // core.
    records.swap(windows_);
  }
  for (auto& [label, record] : records) {
    record->native = nullptr;
    record->listeners.clear();
  }
}

void ShellCore::page_committed(std::string_view label) {
  // The handler ids came from the previous document; if kept, events would be sent to handlers the
  // new page never registered.
  if (auto record = find_window(label)) record->page_listeners.clear();
}

}  // namespace tq::shell
