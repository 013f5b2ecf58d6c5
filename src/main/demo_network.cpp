/*
 * Turns two small files of a demo session into proxy and certificate settings for the web view and
 * the sign-in client. The form without arguments finds the folder from the environment and hands
 * it to the other, which reads the port, then the certificate, and stops at the first failure.
 * With TQ_DEMO_NETWORK off, both forms give a fixed error and read nothing.
 */
#include "src/main/demo_network.h"

#include "tq/settings.h"

#if TQ_DEMO_NETWORK
#include <charconv>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/os/environment.h"
#include "platform/url/url.h"
#endif

namespace tq::app {

#if TQ_DEMO_NETWORK
namespace {

std::expected<std::string, std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::expected<DemoNetwork, std::string> read_demo_network(const std::filesystem::path& folder) {
  auto port_text = read_text(folder / "proxy-port");
  if (!port_text) return std::unexpected(port_text.error());
  int port = 0;
  const std::string& p = *port_text;
  const auto [end, error] = std::from_chars(p.data(), p.data() + p.size(), port);
  // Parsing must stop right before a single closing line feed: "8080\n" gives 8080, while "8080"
  // alone, "8080\r\n", "0\n" and "65536\n" are refused.
  if (error != std::errc() || port <= 0 || port > 65535 || std::string_view(end) != "\n") {
    return std::unexpected(fmt::format("{} holds no port", (folder / "proxy-port").string()));
  }
  auto leaf = read_text(folder / "leaf.pem");
  if (!leaf) return std::unexpected(leaf.error());

  DemoNetwork network;
  const std::string proxy = fmt::format("http://127.0.0.1:{}", port);
  network.webview.proxy_url = proxy;
  for (const char* origin : {settings::kPlatformOrigin, settings::kSiblingOrigin}) {
    const auto url = weburl::parse(origin);
    if (!url || !url->has_host()) continue;
    // The web view is given the certificate's text, once per host; the sign-in side below is given
    // the file's path.
    network.webview.pinned_leaves.push_back({std::string(url->host_text()), *leaf});
  }
  network.signin.proxy = proxy;
  network.signin.ca_file = (folder / "leaf.pem").string();
  return network;
}

std::expected<DemoNetwork, std::string> read_demo_network() {
  const auto runtime = os::env_bytes("XDG_RUNTIME_DIR");
  if (!runtime || !runtime->starts_with('/')) {
    return std::unexpected("XDG_RUNTIME_DIR is not set to an absolute path");
  }
  return read_demo_network(std::filesystem::path(*runtime) / "tamvo-demo");
}

#else

std::expected<DemoNetwork, std::string> read_demo_network(const std::filesystem::path&) {
  return std::unexpected("not a demo build");
}

std::expected<DemoNetwork, std::string> read_demo_network() {
  return std::unexpected("not a demo build");
}

#endif

}  // namespace tq::app
