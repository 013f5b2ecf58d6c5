// A small HTTP CONNECT proxy on a free loopback port. It tunnels
// "CONNECT <host>:443" for the listed host names to one local port (the
// demo platform's HTTPS server), so TLS runs end to end under the real
// name, and refuses every other host or port with 403 and any other method
// with 405. Nothing else leaves the machine.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tq::demo {

class ConnectProxy {
 public:
  // Called for every CONNECT request that named a host, allowed or not.
  using Observer = std::function<void(const std::string& host, int port, bool allowed)>;

  struct Options {
    std::vector<std::string> hosts;  // compared case-insensitively
    int target_port = 0;             // on 127.0.0.1
    Observer observer;
  };

  static std::expected<std::unique_ptr<ConnectProxy>, std::string> start(Options options);

  // Closes the listener and every open tunnel, and waits for their threads.
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  int port() const;

 private:
  struct State;
  explicit ConnectProxy(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tq::demo
