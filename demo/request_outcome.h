// A short word a route handler leaves for the request log ("ok",
// "unknown-token", ...). The server handles one request on one thread from
// routing to logging, so the word is kept per thread.
#pragma once

#include <string>
#include <string_view>

namespace tq::demo {

void set_request_outcome(std::string_view outcome);
// The word set for the current request, or empty; clears it.
std::string take_request_outcome();

}  // namespace tq::demo
