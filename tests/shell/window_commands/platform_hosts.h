// The platform's own host names in real WebKit windows: an HTTPS server on
// 127.0.0.1 reached through the demo's CONNECT proxy, its leaf pinned for
// each name, so pages load under https://app.tamvo.example/ and the
// product's own context (access table) and PANEL_URL apply unchanged.
#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "demo/certificate_maker.h"
#include "demo/connect_proxy.h"
#include "platform/shell/command.h"
#include "platform/shell/network_overrides.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/commands_window/test_dispatch.h"

namespace tq::app::testing {

using namespace std::chrono_literals;

// The certificate, the proxy's allowed hosts and the pins are all made from this list, so a name
// added here works in each of them.
inline const std::vector<std::string> kPlatformHosts = {"app.tamvo.example", "qeno.tamvo.example",
                                                        "elsewhere.example"};

// A window's request goes to the proxy, which tunnels it to the one HTTPS server behind all the
// names. Construction follows that dependency: certificates, then server, then proxy. Any failed
// step throws, which fails the test that owns the object.
class PlatformHosts {
 public:
  PlatformHosts() {
    auto certificates = demo::make_certificates(kPlatformHosts);
    if (!certificates) throw std::runtime_error(certificates.error());
    certificates_ = *certificates;
    if (!demo::write_certificates(certificates_, folder_.path())) throw std::runtime_error("certs");
    server_ = std::make_unique<httplib::SSLServer>((folder_ / demo::kLeafFileName).c_str(),
                                                   (folder_ / demo::kLeafKeyFileName).c_str());
    // One handler serves every path and looks up the path alone, so host and query make no
    // difference: /battle?round=2 gives the page stored as /battle. It runs on the server's
    // threads while a test may still add pages, hence the lock.
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      auto it = pages_.find(request.path);
      if (it == pages_.end()) {
        response.status = 404;
        response.set_content("<!doctype html><title>missing</title>", "text/html");
        return;
      }
      response.set_content(it->second, "text/html; charset=utf-8");
    });
    // Binding comes before listening, so the port is known when the proxy needs it.
    const int port = server_->bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), so it needs a thread of its own.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(5ms);
    auto proxy = demo::ConnectProxy::start(
        {.hosts = kPlatformHosts, .target_port = port, .observer = nullptr});
    if (!proxy) throw std::runtime_error(proxy.error());
    proxy_ = std::move(*proxy);
  }
  ~PlatformHosts() {
    // The proxy goes first because it forwards to the server. stop() then makes the listening call
    // return; without it join() would wait forever, and a thread destroyed unjoined ends the
    // process.
    proxy_.reset();
    server_->stop();
    thread_.join();
  }

  // The same page on every host.
  void page(const std::string& path, std::string html) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(html);
  }

  shell::NetworkOverrides overrides(const tq::testing::TempFolder& data) const {
    shell::NetworkOverrides overrides;
    overrides.proxy_url = "http://127.0.0.1:" + std::to_string(proxy_->port());
    for (const auto& host : kPlatformHosts) {
      overrides.pinned_leaves.push_back({host, certificates_.leaf_pem});
    }
    overrides.data_dir = (data / "data").string();
    overrides.cache_dir = (data / "cache").string();
    return overrides;
  }

 private:
  tq::testing::TempFolder folder_;
  demo::Certificates certificates_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::unique_ptr<demo::ConnectProxy> proxy_;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> pages_;
};

inline shell::AppContext product_context() {
  // Built from the embedded assets, so the tests run against the product's access table and not a
  // copy that could drift.
  auto context = context::build_app_context(context::embedded_assets());
  if (!context) throw std::runtime_error(context.error().message);
  return std::move(*context);
}

}  // namespace tq::app::testing
