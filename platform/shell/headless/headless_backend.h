// The headless backend: in-memory windows and a scripted page side, no
// display. The event loop runs on the thread that calls run() and takes
// work in the order it was posted, so tests are deterministic.
//
//   auto backend = std::make_shared<headless::HeadlessBackend>();
//   auto app = Builder(backend).command_handler(h).build(context);
//   std::thread loop([&] { app->run_until_exit(); });
//   backend->wait_until_running();
//   auto reply = backend->call("main", "https://app.example/", "cmd", R"({"a":1})").get();
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/backend.h"

namespace tq::shell::headless {

struct Reply {
  bool ok = false;
  std::string json;  // the value, or the error text as a JSON string
};

// What a window looks like to a test. Sizes are logical pixels.
struct WindowState {
  std::string label;
  std::string title;
  std::string url;  // the committed address
  std::vector<std::string> navigations;
  bool visible = false;
  bool focused = false;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  bool centered = false;
  bool closed = false;
  double width = 0;
  double height = 0;
  std::optional<LogicalSize> min_size;
  int browsing_data_clears = 0;
  std::vector<std::string> init_scripts;
  std::vector<std::string> events;  // event messages handed to the page (JSON text)
};

class HeadlessBackend final : public backend::Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  // backend::Backend
  backend::Result init(const backend::Config& config, backend::Host& host) override;
  int run(std::function<void()> on_start) override;
  void quit(int code) override;
  bool post(std::function<void()> fn) override;
  bool on_ui_thread() const override;
  std::expected<backend::Window*, std::string> create_window(
      const backend::WindowSpec& spec) override;
  void iterate_until(const std::function<bool()>& done) override;

  // ---- The scripted page side and the user; callable from any thread ----

  // Blocks until run() has started and the setup step has returned.
  void wait_until_running();

  // A call from the page in `window` whose frame reports `frame_url`.
  std::future<Reply> call(std::string window, std::string frame_url, std::string command,
                          std::string args_json = "{}", bool top_frame = true);
  // The same with a raw byte body (an ArrayBuffer on the page).
  std::future<Reply> call_bytes(std::string window, std::string frame_url, std::string command,
                                std::string bytes);
  // A call whose page half sent `message` as it is (malformed ones included).
  std::future<Reply> call_raw(std::string window, std::string frame_url, std::string message,
                              bool top_frame = true);

  void user_focus(const std::string& window, bool gained);
  // The user closes the window: a close request, then the window goes.
  void user_close(const std::string& window);
  // The page navigated by itself and `url` was committed.
  void page_commit(const std::string& window, const std::string& url);

  std::optional<WindowState> window_state(const std::string& label) const;
  const backend::Config& config() const { return config_; }
  // Runs `fn` on the loop and waits for it.
  void run_on_loop(std::function<void()> fn);

 private:
  class HeadlessWindow;
  friend class HeadlessWindow;

  void run_queued_once(std::unique_lock<std::mutex>& lock);
  void retire(const std::string& label);  // UI thread

  backend::Config config_;
  backend::Host* host_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
  bool started_ = false;
  bool ended_ = false;
  std::optional<int> quit_code_;
  std::thread::id ui_thread_;

  std::map<std::string, std::unique_ptr<HeadlessWindow>> windows_;  // UI thread
  std::vector<std::unique_ptr<HeadlessWindow>> closed_;
};

}  // namespace tq::shell::headless
