/*
 * Runs a TLS server on a loopback port with certificates made in the constructor, and records what
 * reaches it. Handlers are added with post(), then start() binds the port and listens on a second
 * thread; overrides() is useful only after that, since it embeds the port. Handler threads and the
 * test share the records, the arrival count and the stop flag through one mutex.
 */
#include "tests/integration/http/https_test_server.h"

#include <stdexcept>

#include <fmt/format.h>

#include "demo/certificate_maker.h"
#include "tq/settings.h"

namespace tq::testing {

std::string platform_host() {
  std::string_view origin = settings::kPlatformOrigin;
  origin.remove_prefix(origin.find("://") + 3);
  return std::string(origin.substr(0, origin.find(':')));
}

HttpsTestServer::HttpsTestServer(std::vector<std::string> names) {
  auto certificates = demo::make_certificates(names);
  if (!certificates) throw std::runtime_error("certificates: " + certificates.error());
  if (auto written = demo::write_certificates(*certificates, folder_.path()); !written) {
    throw std::runtime_error("certificates: " + written.error());
  }
  server_ = std::make_unique<httplib::SSLServer>((folder_ / demo::kLeafFileName).c_str(),
                                                 (folder_ / demo::kLeafKeyFileName).c_str());
  if (!server_->is_valid()) throw std::runtime_error("the test server cannot use its leaf");
  // Unhandled lets routing continue, so requests without a matching route are counted too.
  server_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
    std::lock_guard lock(mutex_);
    ++arrivals_;
    return httplib::Server::HandlerResponse::Unhandled;
  });
}

HttpsTestServer::~HttpsTestServer() {
  {
    // Setting the flag under the mutex keeps hold() from missing the wake-up between its check and
    // its wait. Handlers must be released before the join below.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void HttpsTestServer::post(const std::string& pattern, httplib::Server::Handler handler) {
  server_->Post(pattern, [this, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& reply) {
    {
      // The lock ends before the handler runs, because a handler may call hold(), which takes the
      // same mutex.
      std::lock_guard lock(mutex_);
      requests_.push_back({request.method, request.path, request.headers, request.body});
    }
    handler(request, reply);
  });
}

void HttpsTestServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

http::NetworkOverrides HttpsTestServer::overrides() const {
  return overrides_trusting(ca_file());
}

http::NetworkOverrides HttpsTestServer::overrides_trusting(
    const std::filesystem::path& ca_file) const {
  http::NetworkOverrides overrides;
  overrides.ca_file = ca_file.string();
  overrides.connect_to = {fmt::format("{}:443:127.0.0.1:{}", platform_host(), port_)};
  return overrides;
}

std::vector<RecordedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t HttpsTestServer::arrivals() const {
  std::lock_guard lock(mutex_);
  return arrivals_;
}

void HttpsTestServer::hold(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  stopped_.wait_for(lock, limit, [this] { return stopping_.load(); });
}

}  // namespace tq::testing
