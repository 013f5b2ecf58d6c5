#include "platform/os/clock.h"

#include <time.h>

namespace tq::os {

std::int64_t system_time_ns() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace tq::os
