// Settings of one HTTPS client: its deadlines, User-Agent, the trust it
// places in certificates and where its connections go.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::http {

// Changes to where a client connects and whom it trusts. They exist only in
// this interface (tests and the demo build hand them in); no environment
// variable, file or option of the program can set them.
struct NetworkOverrides {
  // A PEM file of CA certificates that replaces the system roots: its CAs are
  // then the only ones this client trusts.
  std::optional<std::string> ca_file;
  // libcurl connect-to entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"
  // (an empty HOST or PORT matches any). The request keeps its own host name,
  // so the TLS name check is made against the name in the address.
  std::vector<std::string> connect_to;
  // A proxy address such as "http://127.0.0.1:8080"; HTTPS goes through it
  // with CONNECT, end to end.
  std::optional<std::string> proxy;
};

struct ClientOptions {
  // From the start of a request until the connection (TCP and TLS) is up;
  // none leaves libcurl's own limit.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // From the start of a request until the end of the final reply head
  // (informational 1xx heads do not count as the reply's head).
  std::chrono::milliseconds head_timeout{30'000};
  // From the start of reading a body until its end.
  std::chrono::milliseconds body_timeout{30'000};
  // None sends no User-Agent header.
  std::optional<std::string> user_agent;
  // A body longer than this is not read (a bound on memory, far above any
  // reply this program expects).
  std::size_t max_body_bytes = 16 * 1024 * 1024;
  NetworkOverrides overrides;
  // Diagnostics: libcurl's informational lines and the heads sent and
  // received, one call per piece. Values of sensitive headers are replaced
  // by "[redacted]"; bodies are never passed. Off when empty.
  std::function<void(std::string_view)> trace;
};

}  // namespace tq::http
