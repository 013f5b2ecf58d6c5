// Clocks: the precise system clock (wall time, can jump) and the monotonic
// clock for waits.
#pragma once

#include <chrono>
#include <cstdint>

namespace tq::os {

// Wall clock in nanoseconds since 1970-01-01 00:00 UTC (negative before it).
std::int64_t system_time_ns();

using MonotonicClock = std::chrono::steady_clock;

}  // namespace tq::os
