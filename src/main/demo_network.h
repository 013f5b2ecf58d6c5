// Where the demo build's network goes: the demo platform running in the same
// private session tells it through $XDG_RUNTIME_DIR/tamvo-demo/ (its proxy's
// port and its leaf certificate). A default build has none of this.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/http/client_options.h"
#include "platform/shell/network_overrides.h"

namespace tq::app {

struct DemoNetwork {
  shell::NetworkOverrides webview;  // the proxy, the leaf pinned for each demo host
  http::NetworkOverrides signin;    // the proxy, the leaf as the only CA
};

// Always an error in a default build.
std::expected<DemoNetwork, std::string> read_demo_network();

// Reads the folder: "proxy-port" (decimal, a line feed) and "leaf.pem".
std::expected<DemoNetwork, std::string> read_demo_network(const std::filesystem::path& folder);

}  // namespace tq::app
