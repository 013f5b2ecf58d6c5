#include "demo/connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <fmt/format.h>

namespace tq::demo {
namespace {

constexpr std::size_t kMaxHeadBytes = 8192;
constexpr int kHeadTimeoutMs = 10000;

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void reply_and_close(int fd, std::string_view status_line) {
  send_all(fd, fmt::format("HTTP/1.1 {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                           status_line));
}

int connect_loopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct ConnectTarget {
  std::string host;
  int port = 0;
};

// "CONNECT host:port HTTP/1.x": host and port, or nothing for any other form.
std::optional<ConnectTarget> parse_connect_line(std::string_view line, bool& is_connect) {
  auto sp1 = line.find(' ');
  is_connect = line.substr(0, sp1) == "CONNECT";
  if (!is_connect || sp1 == std::string_view::npos) return std::nullopt;
  auto rest = line.substr(sp1 + 1);
  auto sp2 = rest.find(' ');
  if (sp2 == std::string_view::npos || !rest.substr(sp2 + 1).starts_with("HTTP/1."))
    return std::nullopt;
  auto authority = rest.substr(0, sp2);
  auto colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  ConnectTarget target;
  target.host = lower(authority.substr(0, colon));
  auto digits = authority.substr(colon + 1);
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), target.port);
  if (ec != std::errc() || end != digits.data() + digits.size() || target.port < 1 ||
      target.port > 65535)
    return std::nullopt;
  return target;
}

}  // namespace

struct ConnectProxy::State {
  struct Tunnel {
    std::thread thread;
    int client_fd = -1;
    std::atomic<int> upstream_fd{-1};
    std::atomic<bool> done{false};
  };

  Options options;
  int listen_fd = -1;
  int stop_fd = -1;
  int port = 0;
  std::thread acceptor;
  std::mutex mutex;
  std::list<Tunnel> tunnels;

  ~State() {
    if (listen_fd >= 0) ::close(listen_fd);
    if (stop_fd >= 0) ::close(stop_fd);
  }

  bool allowed(const ConnectTarget& target) const {
    if (target.port != 443) return false;
    return std::ranges::any_of(options.hosts,
                               [&](const std::string& host) { return lower(host) == target.host; });
  }

  // Waits for `fd` to be readable; false on stop, time-out or error.
  bool wait_readable(int fd, int timeout_ms) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    for (;;) {
      int n = ::poll(fds, 2, timeout_ms);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
  }

  void serve(Tunnel& tunnel) {
    int client = tunnel.client_fd;
    std::string head;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
    std::size_t head_end;
    while ((head_end = head.find("\r\n\r\n")) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (head.size() > kMaxHeadBytes || left <= 0 ||
          !wait_readable(client, static_cast<int>(left)))
        return;
      char buffer[4096];
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    bool is_connect = false;
    auto target =
        parse_connect_line(std::string_view(head).substr(0, head.find("\r\n")), is_connect);
    if (!is_connect) return reply_and_close(client, "405 Method Not Allowed");
    if (!target) return reply_and_close(client, "400 Bad Request");
    bool ok = allowed(*target);
    if (options.observer) options.observer(target->host, target->port, ok);
    if (!ok) return reply_and_close(client, "403 Forbidden");

    int upstream = connect_loopback(options.target_port);
    if (upstream < 0) return reply_and_close(client, "502 Bad Gateway");
    tunnel.upstream_fd = upstream;
    if (!send_all(client, "HTTP/1.1 200 Connection Established\r\n\r\n")) return;
    // Bytes sent right after the head (a TLS ClientHello) belong to the tunnel.
    if (!send_all(upstream, std::string_view(head).substr(head_end + 4))) return;
    relay(client, upstream);
  }

  void relay(int client, int upstream) const {
    bool client_open = true, upstream_open = true;
    char buffer[16384];
    while (client_open || upstream_open) {
      pollfd fds[3] = {{client_open ? client : -1, POLLIN, 0},
                       {upstream_open ? upstream : -1, POLLIN, 0},
                       {stop_fd, POLLIN, 0}};
      int n = ::poll(fds, 3, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 || fds[2].revents != 0) return;
      for (int side = 0; side < 2; ++side) {
        if (fds[side].revents == 0) continue;
        int from = side == 0 ? client : upstream;
        int to = side == 0 ? upstream : client;
        ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          ::shutdown(to, SHUT_WR);
          (side == 0 ? client_open : upstream_open) = false;
          if (got < 0) return;
          continue;
        }
        if (!send_all(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return;
      }
    }
  }

  void reap_finished() {
    std::lock_guard lock(mutex);
    for (auto it = tunnels.begin(); it != tunnels.end();) {
      if (it->done) {
        it->thread.join();
        it = tunnels.erase(it);
      } else {
        ++it;
      }
    }
  }

  void accept_loop() {
    for (;;) {
      if (!wait_readable(listen_fd, -1)) return;
      int client = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
        return;
      }
      reap_finished();
      std::lock_guard lock(mutex);
      auto& tunnel = tunnels.emplace_back();
      tunnel.client_fd = client;
      tunnel.thread = std::thread([this, &tunnel] {
        serve(tunnel);
        ::close(tunnel.client_fd);
        int upstream = tunnel.upstream_fd.exchange(-1);
        if (upstream >= 0) ::close(upstream);
        tunnel.done = true;
      });
    }
  }
};

std::expected<std::unique_ptr<ConnectProxy>, std::string> ConnectProxy::start(Options options) {
  auto state = std::make_unique<State>();
  state->options = std::move(options);
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC);
  state->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->stop_fd < 0 || state->listen_fd < 0)
    return std::unexpected(fmt::format("proxy: socket: {}", std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(state->listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state->listen_fd, 64) != 0 ||
      ::getsockname(state->listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return std::unexpected(fmt::format("proxy: listen: {}", std::strerror(errno)));
  state->port = ntohs(address.sin_port);
  State* raw = state.get();
  state->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<ConnectProxy>(new ConnectProxy(std::move(state)));
}

ConnectProxy::ConnectProxy(std::unique_ptr<State> state) : state_(std::move(state)) {}

ConnectProxy::~ConnectProxy() {
  std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(state_->stop_fd, &one, sizeof one);
  state_->acceptor.join();
  std::lock_guard lock(state_->mutex);
  for (auto& tunnel : state_->tunnels) tunnel.thread.join();
}

int ConnectProxy::port() const {
  return state_->port;
}

}  // namespace tq::demo
