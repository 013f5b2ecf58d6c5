// The session hand-off address: a platform address that carries a one-time
// ticket and the same-site path to show next. Plain text operations; no URL
// parser is involved.
#pragma once

#include <string>
#include <string_view>

namespace tq::signin {

// PLATFORM_ORIGIN + "/api/sso/session?ticket=" + enc(ticket) + "&next=" + enc(next)
std::string session_url(std::string_view ticket, std::string_view next);

// Keeps A-Z a-z 0-9 - . _ ~; every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);

// Reduces an address to a path starting with exactly one "/", keeping its
// query and fragment byte for byte. Never fails.
std::string sanitize_next(std::string_view text);

}  // namespace tq::signin
