#include "demo/demo_hosts.h"

#include <algorithm>

#include "tq/settings.h"

namespace tq::demo {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

}  // namespace

std::string origin_host(std::string_view origin) {
  constexpr std::string_view kScheme = "https://";
  if (!origin.starts_with(kScheme)) return {};
  origin.remove_prefix(kScheme.size());
  return lower(origin.substr(0, origin.find_first_of(":/?#")));
}

bool is_demo_domain_host(std::string_view host) {
  const std::string name = lower(host);
  const std::string domain = lower(settings::kPlatformDomain);
  return name == domain || (name.size() > domain.size() + 1 && name.ends_with("." + domain));
}

std::vector<std::string> default_demo_hosts() {
  std::vector<std::string> hosts;
  for (std::string_view origin : {settings::kPlatformOrigin, settings::kSiblingOrigin}) {
    std::string host = origin_host(origin);
    if (!host.empty() && std::ranges::find(hosts, host) == hosts.end()) hosts.push_back(host);
  }
  return hosts;
}

}  // namespace tq::demo
