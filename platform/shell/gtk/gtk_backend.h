// The gtk backend: GTK 3 windows, each filled by one WebKitWebView, in the
// shell library. All GTK and WebKit calls happen on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/shell/backend.h"

namespace tq::shell::gtk {

class GtkShellWindow;

class GtkBackend final : public backend::Backend {
 public:
  GtkBackend() = default;
  ~GtkBackend() override;

  backend::Result init(const backend::Config& config, backend::Host& host) override;
  int run(std::function<void()> on_start) override;
  void quit(int code) override;
  bool post(std::function<void()> fn) override;
  bool on_ui_thread() const override;
  std::expected<backend::Window*, std::string> create_window(
      const backend::WindowSpec& spec) override;
  void iterate_until(const std::function<bool()>& done) override;

  const backend::Config& config() const { return config_; }
  backend::Host& host() const { return *host_; }
  WebKitWebContext* web_context() const { return web_context_; }
  // Runs `fn` here when on the UI thread, else posts it.
  void run_on_ui(std::function<void()> fn);
  // The window's native object is gone; frees it after the current event.
  void window_gone(GtkShellWindow* window);
  // The large-call path's token of a window: a fresh random secret that
  // only the window's isolated world knows.
  std::string issue_channel_token(GtkShellWindow* window);
  void revoke_channel_token(const std::string& token);

 private:
  static gboolean drain(gpointer self);
  static void serve_local(WebKitURISchemeRequest* request, gpointer self);
  static void serve_channel(WebKitURISchemeRequest* request, gpointer self);

  backend::Config config_;
  backend::Host* host_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  GMainLoop* loop_ = nullptr;

  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
  bool running_ = false;
  bool ended_ = false;
  std::optional<int> exit_code_;
  std::thread::id ui_thread_;

  std::map<GtkShellWindow*, std::unique_ptr<GtkShellWindow>> windows_;
  std::map<std::string, GtkShellWindow*> channel_tokens_;  // UI thread
};

}  // namespace tq::shell::gtk
