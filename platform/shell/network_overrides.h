// Network overrides for in-process tests and the demo build only: nothing
// in the product reads them from the environment, a file or an option.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tq::shell {

// A leaf certificate trusted for exactly one host name (not a CA).
struct PinnedLeaf {
  std::string host;
  std::string certificate_pem;
};

struct NetworkOverrides {
  // "http://127.0.0.1:PORT": every webview request goes through this proxy.
  std::optional<std::string> proxy_url;
  std::vector<PinnedLeaf> pinned_leaves;
  // Replaces the per-user persistent data folders (XDG data and cache).
  std::optional<std::string> data_dir;
  std::optional<std::string> cache_dir;
};

}  // namespace tq::shell
