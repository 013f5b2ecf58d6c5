#include "demo/demo_platform.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <signal.h>

#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "demo/connect_proxy.h"
#include "demo/demo_hosts.h"
#include "demo/request_outcome.h"
#include "demo/signin_routes.h"
#include "tq/settings.h"

namespace tq::demo {
namespace {

// Hung requests each hold a worker; leave room for the rest.
constexpr std::size_t kWorkerThreads = 32;
constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;
constexpr char kLoopback[] = "127.0.0.1";

// The server handles a request on one thread from routing to logging.
thread_local std::uint64_t current_seq = 0;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

std::unique_ptr<BIO, BioFree> pem_bio(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

std::expected<std::unique_ptr<httplib::SSLServer>, std::string> make_server(
    const Certificates& certificates) {
  auto cert_bio = pem_bio(certificates.leaf_pem);
  auto key_bio = pem_bio(certificates.leaf_key_pem);
  if (!cert_bio || !key_bio) return std::unexpected("demo platform: out of memory");
  std::unique_ptr<X509, X509Free> cert(
      PEM_read_bio_X509(cert_bio.get(), nullptr, nullptr, nullptr));
  std::unique_ptr<EVP_PKEY, KeyFree> key(
      PEM_read_bio_PrivateKey(key_bio.get(), nullptr, nullptr, nullptr));
  if (!cert || !key) return std::unexpected("demo platform: cannot read the made certificate");
  // The server's context takes its own references.
  auto server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
  if (!server->is_valid()) return std::unexpected("demo platform: TLS set-up failed");
  return server;
}

void reply_error(httplib::Response& res, int status, std::string_view word) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", word}}.dump(), "application/json");
  set_request_outcome(word);
}

}  // namespace

struct DemoPlatform::State {
  PlatformOptions options;
  Certificates certificates;
  Account account;
  Switches switches;
  RequestLog log;
  ReportSink reports;
  PageTable pages;
  std::unique_ptr<httplib::SSLServer> server;
  std::unique_ptr<ConnectProxy> proxy;
  int port = 0;

  mutable std::mutex listener_mutex;
  std::thread listener;
  bool listening = false;

  // Answers a request that a switch holds (true), or lets it through.
  // Switches act inside the handlers, once the server has read the body:
  // an answer before that would leave the body to be read as the next request.
  bool apply_switch(const httplib::Request& req, httplib::Response& res) {
    switch (switches.mode_for(req.path)) {
      case SwitchMode::Normal:
        return false;
      case SwitchMode::Refuse:
        reply_error(res, 401, "switch-refuse");
        return true;
      case SwitchMode::Fail:
        reply_error(res, 500, "switch-fail");
        return true;
      case SwitchMode::Hang:
        switches.wait_while_hung(req.path);
        // Its client has likely given up by now: a late answer must not
        // act (a refresh would spend the token the client still holds).
        reply_error(res, 503, "switch-hang-released");
        return true;
    }
    return false;
  }

  RouteGuard guard() {
    return [this](const httplib::Request& req, httplib::Response& res) {
      return apply_switch(req, res);
    };
  }

  httplib::Server::Handler guarded(httplib::Server::Handler handler) {
    return
        [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
          if (!apply_switch(req, res)) handler(req, res);
        };
  }

  void add_routes() {
    server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      current_seq = log.add(describe_request(req));
      return httplib::Server::HandlerResponse::Unhandled;
    });
    server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // A request the server could not parse never reached the pre-routing handler.
      auto seq = current_seq != 0 ? current_seq : log.add(describe_request(req));
      log.finish(seq, res.status, take_request_outcome(), body_shape(req.body));
      current_seq = 0;
    });
    server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (res.body.empty()) reply_error(res, res.status, res.status == 404 ? "not-found" : "error");
    });

    add_signin_routes(*server, account, guard());
    server->Post(kReportPath, guarded([this](const httplib::Request& req, httplib::Response& res) {
                   std::string origin = req.get_header_value("Origin");
                   if (origin.empty()) origin = "https://" + req.get_header_value("Host");
                   reports.add(origin, req.body);
                   res.status = 204;
                   set_request_outcome("ok");
                 }));
    server->Get(".*", guarded([this](const httplib::Request& req, httplib::Response& res) {
                  auto page = pages.find(req.path);
                  if (!page) return reply_error(res, 404, "not-found");
                  res.set_header("Cache-Control", "no-store");
                  res.set_content(page->body, page->content_type);
                  set_request_outcome("ok");
                }));
    server->Post(".*", guarded([](const httplib::Request&, httplib::Response& res) {
                   reply_error(res, 404, "not-found");
                 }));
  }

  std::expected<void, std::string> listen_locked() {
    bool bound = port == 0 ? (port = server->bind_to_any_port(kLoopback)) > 0
                           : server->bind_to_port(kLoopback, port);
    if (!bound)
      return std::unexpected(fmt::format("demo platform: cannot listen on port {}", port));
    listener = std::thread([this] { server->listen_after_bind(); });
    // stop() does nothing until the loop runs, so going down right after
    // coming up must wait for it.
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listening = true;
    return {};
  }

  void close_locked() {
    if (!listening) return;
    server->stop();
    listener.join();
    listening = false;
  }
};

std::expected<std::unique_ptr<DemoPlatform>, std::string> DemoPlatform::start(
    PlatformOptions options) {
  // TLS writes go through write(2): a client that hung up must not end the process.
  struct sigaction current {};
  if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    ::signal(SIGPIPE, SIG_IGN);

  auto state = std::make_unique<State>();
  if (options.hosts.empty()) options.hosts = default_demo_hosts();
  for (const auto& host : options.hosts) {
    if (!is_demo_domain_host(host))
      return std::unexpected(
          fmt::format("demo platform: {} is not under {}", host, settings::kPlatformDomain));
  }
  state->options = std::move(options);
  auto certificates = make_certificates(state->options.hosts);
  if (!certificates) return std::unexpected(certificates.error());
  state->certificates = std::move(*certificates);

  auto server = make_server(state->certificates);
  if (!server) return std::unexpected(server.error());
  state->server = std::move(*server);
  state->server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  state->server->set_payload_max_length(kMaxBodyBytes);
  state->port = state->options.port;
  state->add_routes();

  {
    std::lock_guard lock(state->listener_mutex);
    if (auto listened = state->listen_locked(); !listened) return std::unexpected(listened.error());
    if (state->options.start_down) {
      state->switches.set_down(true);
      state->close_locked();
    }
  }

  if (state->options.with_proxy) {
    State* raw = state.get();
    auto proxy = ConnectProxy::start(
        {.hosts = state->options.hosts,
         .target_port = state->port,
         .observer = [raw](const std::string& host, int port, bool allowed) {
           raw->log.add(
               {{"kind", "connect"}, {"host", host}, {"port", port}, {"allowed", allowed}});
         }});
    if (!proxy) return std::unexpected(proxy.error());
    state->proxy = std::move(*proxy);
  }
  return std::unique_ptr<DemoPlatform>(new DemoPlatform(std::move(state)));
}

DemoPlatform::DemoPlatform(std::unique_ptr<State> state) : state_(std::move(state)) {}

DemoPlatform::~DemoPlatform() {
  state_->switches.release_all();
  state_->proxy.reset();
  std::lock_guard lock(state_->listener_mutex);
  state_->close_locked();
}

int DemoPlatform::port() const {
  return state_->port;
}

std::optional<int> DemoPlatform::proxy_port() const {
  if (!state_->proxy) return std::nullopt;
  return state_->proxy->port();
}

const std::vector<std::string>& DemoPlatform::hosts() const {
  return state_->options.hosts;
}
const Certificates& DemoPlatform::certificates() const {
  return state_->certificates;
}
Account& DemoPlatform::account() {
  return state_->account;
}
Switches& DemoPlatform::switches() {
  return state_->switches;
}
RequestLog& DemoPlatform::log() {
  return state_->log;
}
ReportSink& DemoPlatform::reports() {
  return state_->reports;
}
PageTable& DemoPlatform::pages() {
  return state_->pages;
}

std::expected<void, std::string> DemoPlatform::set_down(bool down) {
  std::lock_guard lock(state_->listener_mutex);
  if (down == !state_->listening) return {};
  if (down) {
    // Hung requests are released first: the server waits for its workers.
    state_->switches.set_down(true);
    state_->close_locked();
    return {};
  }
  state_->switches.set_down(false);
  auto listened = state_->listen_locked();
  if (!listened) state_->switches.set_down(true);
  return listened;
}

bool DemoPlatform::down() const {
  std::lock_guard lock(state_->listener_mutex);
  return !state_->listening;
}

}  // namespace tq::demo
