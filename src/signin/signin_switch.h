// Process-wide facts of the shared sign-in that several parts of the shell
// read: whether it is on, the newest sign-out stamp already acted on, and
// its log lines.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tq::app {

// False only when TAMVO_SHARED_SIGNIN is set, valid Unicode, and trimmed of
// white space at both ends exactly "0". Read anew on every call.
bool shared_signin_enabled();

// The newest "signed-out-at" stamp this process has acted on; 0 at start.
// Its writers use plain stores; the watch loads, compares, then stores.
inline std::atomic<std::int64_t> LAST_SEEN_SIGNED_OUT_AT{0};

// "[tamvo-signin] " + text + "\n" on standard error, in one write.
void signin_log(std::string_view text);

}  // namespace tq::app
