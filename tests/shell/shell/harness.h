// Real GTK + WebKit windows in the test process: an HTTPS server on
// 127.0.0.1 whose leaf is pinned for its host names through the builder's
// network overrides, the gtk backend loaded from the built library, and
// page state read with JavaScript.
#pragma once

#include <httplib.h>

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "demo/certificate_maker.h"
#include "platform/shell/access_check.h"
#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "platform/shell/page_interface.h"
#include "platform/url/glob.h"
#include "platform/webview2/webview2.h"
#include "tests/support/temp_folder.h"

namespace tq::shell::testing {

using namespace std::chrono_literals;

// Hosts under .localhost resolve to loopback inside WebKit. "untrusted" is
// served with the same leaf but never pinned.
inline const std::vector<std::string> kHosts = {"app.localhost", "other.localhost",
                                                "untrusted.localhost"};

class PageServer {
 public:
  PageServer() {
    auto certificates = demo::make_certificates(kHosts);
    if (!certificates) throw std::runtime_error(certificates.error());
    certificates_ = *certificates;
    if (!demo::write_certificates(certificates_, folder_.path())) throw std::runtime_error("certs");
    server_ = std::make_unique<httplib::SSLServer>((folder_ / demo::kLeafFileName).c_str(),
                                                   (folder_ / demo::kLeafKeyFileName).c_str());
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      cookies_seen_.push_back(request.get_header_value("Cookie"));
      auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        return;
      }
      if (it->second.delay.count() > 0) {
        auto delay = it->second.delay;
        mutex_.unlock();
        std::this_thread::sleep_for(delay);
        mutex_.lock();
      }
      response.status = it->second.status;
      response.set_content(it->second.html, "text/html; charset=utf-8");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(5ms);
  }
  ~PageServer() {
    server_->stop();
    thread_.join();
  }

  void page(const std::string& path, std::string html, int status = 200,
            std::chrono::milliseconds delay = 0ms) {
    std::lock_guard lock(mutex_);
    pages_[path] = {std::move(html), status, delay};
  }
  std::string origin(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_);
  }
  std::string url(const std::string& host, const std::string& path) const {
    return origin(host) + path;
  }
  const std::string& leaf_pem() const { return certificates_.leaf_pem; }
  std::vector<std::string> cookies_seen() {
    std::lock_guard lock(mutex_);
    return cookies_seen_;
  }
  // Trusts the leaf for the first two hosts only.
  NetworkOverrides overrides(const tq::testing::TempFolder& data) const {
    NetworkOverrides overrides;
    for (const char* host : {"app.localhost", "other.localhost"}) {
      overrides.pinned_leaves.push_back({host, certificates_.leaf_pem});
    }
    overrides.data_dir = (data / "data").string();
    overrides.cache_dir = (data / "cache").string();
    return overrides;
  }

 private:
  struct Page {
    std::string html;
    int status = 200;
    std::chrono::milliseconds delay{0};
  };
  tq::testing::TempFolder folder_;
  demo::Certificates certificates_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, Page> pages_;
  std::vector<std::string> cookies_seen_;
};

// `commands` admitted in "main" and "tamvo-battle-*", on local content and
// on `origin`.
inline AccessTable access_table(const std::vector<std::string>& commands,
                                const std::string& origin) {
  auto entry = [](PageContext context) {
    AccessEntry e{std::move(context), {}, {}, std::nullopt};
    for (const char* label : {"main", "tamvo-battle-*"}) {
      e.windows.push_back(weburl::Glob(label));
    }
    return e;
  };
  AccessTable table;
  for (const std::string& command : commands) {
    table.allowed[command] = {entry(PageContext{PageContext::Local{}}),
                              entry(*remote_page_context(origin))};
  }
  return table;
}

inline AppContext context_for(const PageServer& server, const std::vector<std::string>& commands) {
  AppContext context;
  context.config.identity.identifier = "io.tamvo.desktop.shell-test";
  context.access = access_table(commands, server.origin("app.localhost"));
  context.page_interface_scripts = {page_interface_script()};
  return context;
}

inline std::shared_ptr<backend::Backend> gtk_backend() {
  // As the program's start does: Xvfb has no GPU to render with.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  auto backend = load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) throw std::runtime_error(backend.error());
  return *backend;
}

// Runs the loop on this (the GTK) thread and `steps` on a worker; the loop
// ends when the steps are done. Gives the loop's exit code.
inline int run_steps(App& app, std::function<void(Shell)> steps) {
  Shell shell = app.handle();
  std::thread worker;
  shell.post_to_ui([&] {
    worker = std::thread([shell, steps] {
      steps(shell);
      shell.exit(0);
    });
  });
  auto result = app.run_until_exit();
  worker.join();
  EXPECT_TRUE(result) << (result ? "" : result.error().text);
  return result.value_or(-1);
}

// Runs `body` (an async function body) in the page's own world of the top
// frame and gives its result, which must be a string. From a worker thread.
inline std::string page_eval(const Window& window, const std::string& body,
                             std::chrono::milliseconds timeout = 20s) {
  struct Call {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> result;
  };
  auto call = std::make_shared<Call>();
  auto* keep = new std::shared_ptr<Call>(call);
  EXPECT_TRUE(window.with_webview([&](webview2::Controller&) {
    auto* view = WEBKIT_WEB_VIEW(window.native_webview());
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Call>> owner(static_cast<std::shared_ptr<Call>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), res, &error);
          std::string text;
          if (value == nullptr) {
            text = std::string("error: ") + (error != nullptr ? error->message : "?");
            g_clear_error(&error);
          } else {
            gchar* chars = jsc_value_to_string(value);
            text = chars;
            g_free(chars);
            g_object_unref(value);
          }
          std::lock_guard lock((*owner)->mutex);
          (*owner)->result = text;
          (*owner)->done.notify_all();
        },
        keep);
  }));
  std::unique_lock lock(call->mutex);
  call->done.wait_for(lock, timeout, [&] { return call->result.has_value(); });
  return call->result.value_or("timeout");
}

// Polls `condition` (a JavaScript expression) in the top frame until true.
inline bool wait_for(const Window& window, const std::string& condition,
                     std::chrono::milliseconds timeout = 20s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (page_eval(window, "try { return String(!!(" + condition +
                              ")); } catch (e) { return 'false'; }") == "true")
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Waits until `done()` holds, for native state that changes asynchronously.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

inline WindowOptions window_at(std::string label, std::string url) {
  WindowOptions options;
  options.label = std::move(label);
  options.content = ExternalUrl{std::move(url)};
  options.inner_size = {800, 600};
  return options;
}

}  // namespace tq::shell::testing
