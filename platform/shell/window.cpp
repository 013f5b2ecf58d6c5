/*
 * Carries window operations out on the native window that a shared record points to. Most go
 * through with_native, which has ShellCore::on_ui run a callback that checks record.native and
 * then calls the backend; from_backend turns the backend's result into a Status. Copies of a
 * handle share the core and the record, so once record.native is null they all report the window
 * as closed. label and native_webview read the record directly, without on_ui.
 */
#include "platform/shell/window.h"

#include <fmt/format.h>

#include "platform/shell/shell_core.h"

namespace tq::shell {

Window::Window(std::shared_ptr<ShellCore> core, std::shared_ptr<WindowRecord> record)
    : core_(std::move(core)), record_(std::move(record)) {}

const std::string& Window::label() const {
  return record_->label;
}

namespace {

// An empty Status means success. The error is moved out of the by-value parameter, so a caller
// gives up its own copy.
Status from_backend(backend::Result result) {
  if (!result) return fail(std::move(result.error()));
  return {};
}

}  // namespace

// Runs `op` with the native window on the UI thread; a closed window fails.
template <class Op>
static Status with_native(ShellCore& core, WindowRecord& record, Op op) {
  // The callback refers to locals of this frame, which holds because on_ui waits for it. The null
  // check is made on the UI thread, right before the pointer is used.
  return core.on_ui([&]() -> Status {
    if (record.native == nullptr) return fail(fmt::format("window {} is closed", record.label));
    return op(*record.native);
  });
}

std::expected<std::string, Error> Window::current_url() const {
  std::string url;
  Status status = with_native(*core_, *record_, [&](backend::Window& native) -> Status {
    // With no committed address the call still succeeds and gives an empty string; only a failed
    // Status becomes an error.
    url = native.committed_url().value_or("");
    return {};
  });
  if (!status) return std::unexpected(status.error());
  return url;
}

Status Window::show() const {
  return with_native(*core_, *record_, [](backend::Window& w) { return from_backend(w.show()); });
}
Status Window::focus() const {
  return with_native(*core_, *record_, [](backend::Window& w) { return from_backend(w.focus()); });
}
Status Window::close() const {
  return with_native(*core_, *record_, [](backend::Window& w) { return from_backend(w.close()); });
}
Status Window::maximize() const {
  return with_native(*core_, *record_,
                     [](backend::Window& w) { return from_backend(w.maximize()); });
}
Status Window::unmaximize() const {
  return with_native(*core_, *record_,
                     [](backend::Window& w) { return from_backend(w.unmaximize()); });
}
Status Window::set_fullscreen(bool on) const {
  return with_native(*core_, *record_,
                     [on](backend::Window& w) { return from_backend(w.set_fullscreen(on)); });
}
Status Window::set_decorations(bool on) const {
  return with_native(*core_, *record_,
                     [on](backend::Window& w) { return from_backend(w.set_decorations(on)); });
}
Status Window::set_size(LogicalSize size) const {
  // Written as a negated test so that NaN is refused too, since comparisons with NaN are false. A
  // size of 800 by 0 fails here, before the window is looked at.
  if (!(size.width > 0 && size.height > 0)) return fail("a window size must be positive");
  return with_native(*core_, *record_, [size](backend::Window& w) {
    return from_backend(w.set_size(size.width, size.height));
  });
}
Status Window::center() const {
  return with_native(*core_, *record_, [](backend::Window& w) { return from_backend(w.center()); });
}
Status Window::navigate(const std::string& url) const {
  return with_native(*core_, *record_,
                     [&url](backend::Window& w) { return from_backend(w.navigate(url)); });
}

Status Window::clear_browsing_data() const {
  return with_native(*core_, *record_, [this](backend::Window& w) -> Status {
    // Clearing is asynchronous in the backend; wait for it here on the UI
    // thread, so the caller sees the store cleared when this returns.
    std::optional<backend::Result> outcome;
    // The callback writes to a local of this frame, so this function must not return before it has
    // run.
    w.clear_browsing_data([&outcome](backend::Result result) { outcome = std::move(result); });
    // The wait ends only once outcome is set, which is what makes the dereference below valid.
    core_->backend().iterate_until([&outcome] { return outcome.has_value(); });
    return from_backend(std::move(*outcome));
  });
}

Status Window::on_event(std::function<void(WindowEvent)> listener) const {
  return with_native(*core_, *record_, [&](backend::Window&) -> Status {
    // The listener is kept in the shared record, so it outlives the handle it was added through.
    // Appending on the UI thread keeps the list on the thread where listeners run.
    record_->listeners.push_back(std::move(listener));
    return {};
  });
}

Status Window::with_webview(std::function<void(webview2::Controller&)> fn) const {
  return with_native(*core_, *record_, [&](backend::Window& w) -> Status {
    webview2::Controller* controller = w.controller();
    // fn is not called at all in this case.
    if (controller == nullptr) return fail("this window has no platform webview");
    fn(*controller);
    return {};
  });
}

// A closed window gives nullptr here rather than an error.
void* Window::native_webview() const {
  return record_->native == nullptr ? nullptr : record_->native->native_webview();
}

}  // namespace tq::shell
