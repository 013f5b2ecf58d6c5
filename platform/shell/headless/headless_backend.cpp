/*
 * Simulates a windowing system in memory: windows are records, and page or user actions are method
 * calls that become jobs on one queue. run() takes those jobs one at a time on its own thread
 * until a quit code is set. A single mutex guards the queue, the loop flags and the window
 * records, and it is released before a job or a host callback runs, since either may call back in.
 * init() has to come before anything that reaches the host. Closed windows move to a second list,
 * so their last state can still be read.
 */
#include "platform/shell/headless/headless_backend.h"

#include <nlohmann/json.hpp>

namespace tq::shell::headless {

// Uses the owner's mutex instead of one of its own, so code already holding that mutex must not
// call read() or update().
class HeadlessBackend::HeadlessWindow final : public backend::Window {
 public:
  HeadlessWindow(HeadlessBackend& owner, const backend::WindowSpec& spec) : owner_(owner) {
    const WindowOptions& o = spec.options;
    state_.label = o.label;
    state_.title = o.title;
    state_.visible = o.visible;
    // A window created hidden starts unfocused even if the options ask for focus.
    state_.focused = o.visible && o.focused;
    state_.maximized = o.maximized;
    state_.width = o.inner_size.width;
    state_.height = o.inner_size.height;
    state_.min_size = o.min_inner_size;
    state_.init_scripts = o.init_scripts;
    // The first address counts as a navigation and as committed at once, without a
    // page_committed() call to the host.
    state_.navigations.push_back(spec.url);
    state_.url = spec.url;
  }

  std::optional<std::string> committed_url() override { return read().url; }
  backend::Result show() override {
    return update([](WindowState& s) { s.visible = true; });
  }
  backend::Result focus() override {
    // Focusing a hidden window succeeds but leaves it unfocused.
    return update([](WindowState& s) { s.focused = s.visible; });
  }
  backend::Result close() override {
    // The state changes before retire(), so the host already sees a closed window when it is told.
    // update() has released the mutex by then, which matters because retire() locks it again and
    // std::mutex is not recursive.
    update([](WindowState& s) {
      s.closed = true;
      s.visible = false;
      s.focused = false;
    });
    owner_.retire(state_.label);
    return {};
  }
  backend::Result maximize() override {
    return update([](WindowState& s) { s.maximized = true; });
  }
  backend::Result unmaximize() override {
    return update([](WindowState& s) { s.maximized = false; });
  }
  backend::Result set_fullscreen(bool on) override {
    return update([on](WindowState& s) { s.fullscreen = on; });
  }
  backend::Result set_decorations(bool on) override {
    return update([on](WindowState& s) { s.decorated = on; });
  }
  backend::Result set_size(double width, double height) override {
    return update([=](WindowState& s) {
      s.width = width;
      s.height = height;
      // A new size cancels an earlier center(), so the order of the two calls shows in the state.
      s.centered = false;
    });
  }
  backend::Result center() override {
    return update([](WindowState& s) { s.centered = true; });
  }
  backend::Result navigate(const std::string& url) override {
    update([&url](WindowState& s) {
      s.navigations.push_back(url);
      s.url = url;
    });
    // There is no loading phase: the address is committed by the time the host hears of it.
    // Calling outside update() lets the host ask for committed_url() without deadlock.
    owner_.host_->page_committed(state_label());
    return {};
  }
  void clear_browsing_data(std::function<void(backend::Result)> done) override {
    update([](WindowState& s) { ++s.browsing_data_clears; });
    done({});
  }
  void deliver_event(const std::string& message_json) override {
    update([&](WindowState& s) { s.events.push_back(message_json); });
  }
  webview2::Controller* controller() override { return nullptr; }
  void* native_webview() override { return nullptr; }

  // Returns a copy, so the caller can inspect it after the lock is gone.
  WindowState read() const {
    std::lock_guard lock(owner_.mutex_);
    return state_;
  }
  // `change` runs with the mutex held: it should only touch the state it is given, as posting or
  // reading from inside it would deadlock.
  backend::Result update(const std::function<void(WindowState&)>& change) {
    std::lock_guard lock(owner_.mutex_);
    change(state_);
    return {};
  }
  // Takes no lock, which lets window_state() call it while holding the mutex.
  std::string state_label() const { return state_.label; }  // fixed at creation

 private:
  HeadlessBackend& owner_;
  WindowState state_;
};

HeadlessBackend::HeadlessBackend() = default;
HeadlessBackend::~HeadlessBackend() = default;

backend::Result HeadlessBackend::init(const backend::Config& config, backend::Host& host) {
  config_ = config;
  // Only the address is kept, so the host must stay alive while jobs or windows can still reach
  // it.
  host_ = &host;
  return {};
}

int HeadlessBackend::run(std::function<void()> on_start) {
  {
    std::lock_guard lock(mutex_);
    // Set before on_start() so that on_ui_thread() is already true during setup.
    ui_thread_ = std::this_thread::get_id();
    running_ = true;
  }
  on_start();
  {
    std::lock_guard lock(mutex_);
    // Set only after on_start() returns, so wait_until_running() also waits for the windows that
    // setup creates.
    started_ = true;
  }
  wake_.notify_all();
  std::unique_lock lock(mutex_);
  // The quit code is checked before each job. Jobs still queued when it is set don't run, and a
  // quit() made before run() still lets on_start() happen.
  while (!quit_code_) {
    if (queue_.empty()) {
      wake_.wait(lock, [this] { return quit_code_ || !queue_.empty(); });
      continue;
    }
    run_queued_once(lock);
  }
  // Set under the same lock that empties the queue, so no job can slip in afterwards: post()
  // refuses from here on.
  ended_ = true;
  running_ = false;
  started_ = true;
  // Moved out so that the jobs are destroyed after the unlock; destructors of what they captured
  // may need the mutex.
  auto dropped = std::move(queue_);
  queue_.clear();
  int code = *quit_code_;
  lock.unlock();
  wake_.notify_all();
  dropped.clear();  // their waiters see broken promises
  return code;
}

// Needs the lock held and a non-empty queue, and returns with the lock held again. The job is
// taken off the queue first, so it can itself run further jobs through iterate_until().
void HeadlessBackend::run_queued_once(std::unique_lock<std::mutex>& lock) {
  std::function<void()> job = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  job();
  // Frees the job's captures while the mutex is still released.
  job = nullptr;
  lock.lock();
}

void HeadlessBackend::quit(int code) {
  {
    std::lock_guard lock(mutex_);
    // The first code wins: quit(3) followed by quit(0) makes run() return 3.
    if (!quit_code_) quit_code_ = code;
  }
  wake_.notify_all();
}

bool HeadlessBackend::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    // Before run() starts, jobs are accepted and wait in the queue; false comes only after the
    // loop has ended.
    if (ended_) return false;
    queue_.push_back(std::move(fn));
  }
  wake_.notify_all();
  return true;
}

bool HeadlessBackend::on_ui_thread() const {
  std::lock_guard lock(mutex_);
  // ui_thread_ keeps its value after the loop ends, so running_ has to be checked too.
  return running_ && std::this_thread::get_id() == ui_thread_;
}

std::expected<backend::Window*, std::string> HeadlessBackend::create_window(
    const backend::WindowSpec& spec) {
  auto window = std::make_unique<HeadlessWindow>(*this, spec);
  HeadlessWindow* raw = window.get();
  std::lock_guard lock(mutex_);
  windows_[spec.options.label] = std::move(window);
  // The map owns the window; the caller gets a borrowed pointer.
  return raw;
}

// Runs queued jobs on the calling thread, nested inside the current job if there is one. It
// doesn't wait for new work: an empty queue ends it even if `done` is still false. `done` is
// evaluated with the mutex held, so it must not call methods that lock it.
void HeadlessBackend::iterate_until(const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (!done() && !queue_.empty()) run_queued_once(lock);
}

void HeadlessBackend::wait_until_running() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return started_; });
}

std::future<Reply> HeadlessBackend::call_raw(std::string window, std::string frame_url,
                                             std::string message, bool top_frame) {
  // Shared between this function and the reply callback. Once this function returns, the callback
  // holds the last reference, so a call dropped unanswered makes the future throw broken_promise.
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  backend::RawCall raw{
      .message = std::move(message),
      .window_label = window,
      .webview_label = window,
      .frame_url = std::move(frame_url),
      .top_frame = top_frame,
      .reply =
          [promise](bool ok, std::string json) {
            // A promise takes one value, so a second reply to the same call would throw.
            promise->set_value({ok, std::move(json)});
          },
  };
  post([this, raw = std::move(raw)]() mutable { host_->deliver_call(std::move(raw)); });
  return future;
}

std::future<Reply> HeadlessBackend::call(std::string window, std::string frame_url,
                                         std::string command, std::string args_json,
                                         bool top_frame) {
  // The command is escaped, but args_json is pasted in as given. "open" with {"a":1} becomes
  // {"cmd":"open","args":{"a":1}}.
  std::string message =
      R"({"cmd":)" + nlohmann::json(command).dump() + R"(,"args":)" + args_json + "}";
  return call_raw(std::move(window), std::move(frame_url), std::move(message), top_frame);
}

std::future<Reply> HeadlessBackend::call_bytes(std::string window, std::string frame_url,
                                               std::string command, std::string bytes) {
  // The page half's form: one code point U+0000..U+00FF per byte.
  std::string binary;
  for (unsigned char byte : bytes) {
    if (byte < 0x80) {
      binary += static_cast<char>(byte);
    } else {
      // Two-byte UTF-8. Byte 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9. Without this, dump()
      // would throw on bytes that are not valid UTF-8.
      binary += static_cast<char>(0xC0 | (byte >> 6));
      binary += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  nlohmann::json message = {{"cmd", command}, {"bytes", binary}};
  return call_raw(std::move(window), std::move(frame_url), message.dump());
}

void HeadlessBackend::run_on_loop(std::function<void()> fn) {
  // Waiting here for a job on the loop's own thread would block forever, so it runs directly.
  if (on_ui_thread()) return fn();
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  if (!post([done, fn = std::move(fn)] {
        fn();
        done->set_value();
      })) {
    return;
  }
  try {
    future.get();
  } catch (const std::future_error&) {
  }
}

void HeadlessBackend::user_focus(const std::string& window, bool gained) {
  run_on_loop([this, window, gained] {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Sets the flag as told, without the visibility check that focus() makes.
    it->second->update([gained](WindowState& s) { s.focused = gained; });
    host_->window_focus(window, gained);
  });
}

void HeadlessBackend::user_close(const std::string& window) {
  run_on_loop([this, window] {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    host_->window_close_requested(window);
    it->second->close();
  });
}

void HeadlessBackend::page_commit(const std::string& window, const std::string& url) {
  run_on_loop([this, window, url] {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // `navigations` is left alone, so it lists only the first address and those passed to
    // navigate().
    it->second->update([&url](WindowState& s) { s.url = url; });
    host_->page_committed(window);
  });
}

std::optional<WindowState> HeadlessBackend::window_state(const std::string& label) const {
  const HeadlessWindow* found = nullptr;
  {
    // Windows are never destroyed before the backend: a closed one moves to
    // closed_, so the pointer stays valid after the lock.
    std::lock_guard lock(mutex_);
    if (auto it = windows_.find(label); it != windows_.end()) {
      found = it->second.get();
    } else {
      for (const auto& window : closed_) {
        // No early exit: if several closed windows had this label, the one closed last is
        // reported.
        if (window->state_label() == label) found = window.get();
      }
    }
  }
  if (found == nullptr) return std::nullopt;
  // read() locks the mutex itself, so it has to come after the block above.
  return found->read();
}

void HeadlessBackend::retire(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    // close() passes a reference to the window's own label. Moving the window here rather than
    // destroying it keeps that reference valid for the host call below.
    closed_.push_back(std::move(it->second));
    windows_.erase(it);
  }
  host_->window_destroyed(label);
}

}  // namespace tq::shell::headless
