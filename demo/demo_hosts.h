// The host names the demo platform stands in for: the hosts of the
// platform's and the sibling product's origins (build-time settings).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tq::demo {

// The host of an "https://host[:port]" origin, lower-cased; empty for any
// other form.
std::string origin_host(std::string_view origin);

// The hosts of PLATFORM_ORIGIN and SIBLING_ORIGIN, each once.
std::vector<std::string> default_demo_hosts();

// Whether `host` is PLATFORM_DOMAIN or a name under it (compared
// case-insensitively): the only names the demo platform answers for.
bool is_demo_domain_host(std::string_view host);

}  // namespace tq::demo
