// Host parsing and serialisation of the URL Standard. Internal to platform/url.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::weburl::detail {

// Parses `input` as a host and returns its serialisation ("example.com",
// "1.2.3.4", "[::1]", or an opaque host); nullopt on failure. `is_opaque`
// is true for URLs of non-special schemes.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

// The UTS 46 ToASCII step with the Standard's non-strict settings.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// IPv6 address text without brackets; nullopt when it is not one.
std::optional<std::string> parse_ipv6_text(std::string_view input);

}  // namespace tq::weburl::detail
