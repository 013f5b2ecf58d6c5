// An HTTPS server on 127.0.0.1 for in-process tests, with a CA and leaf made
// at start. Clients reach it under the production host name through a
// connect-to override, so the certificate's name check stays real.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/client_options.h"
#include "tests/support/temp_folder.h"

namespace tq::testing {

// The host of PLATFORM_ORIGIN, e.g. "app.tamvo.example".
std::string platform_host();

struct RecordedRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
};

class HttpsTestServer {
 public:
  // A leaf for `names` (and 127.0.0.1) signed by a fresh CA.
  explicit HttpsTestServer(std::vector<std::string> names = {platform_host()});
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;
  ~HttpsTestServer();

  // Serves POSTs to `pattern`; every request is recorded before `handler`
  // runs. Add handlers, then start().
  void post(const std::string& pattern, httplib::Server::Handler handler);
  void start();

  int port() const { return port_; }
  std::filesystem::path ca_file() const { return folder_ / "ca.pem"; }

  // Our CA as the only trusted root; PLATFORM_ORIGIN's host on 443 goes here.
  http::NetworkOverrides overrides() const;
  // The same mapping, trusting `ca_file` instead.
  http::NetworkOverrides overrides_trusting(const std::filesystem::path& ca_file) const;

  // Every request that reached a handler so far.
  std::vector<RecordedRequest> requests() const;
  // How many requests arrived, routed or not.
  std::size_t arrivals() const;

  // For a handler that must not answer: waits until the server is stopping
  // or `limit` has passed.
  void hold(std::chrono::milliseconds limit);
  bool stopping() const { return stopping_; }

 private:
  TempFolder folder_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<RecordedRequest> requests_;
  std::size_t arrivals_ = 0;
};

}  // namespace tq::testing
