/*
 * Turns byte counts into the whole percentage and the event text that report a download's
 * progress.
 */
#include "src/update/update_progress.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq::update {

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  // Divided as doubles, so the fraction survives until rounding: 1 of 8 is 12.5 and gives 13,
  // while 12 of 8 is 150 and gives 100.
  const double percent = std::min(
      std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0), 100.0);
  constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
  constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(percent, kLowest, kHighest));
}

std::string progress_json(const UpdateProgress& progress) {
  // Written by hand: a JSON object value would sort the keys.
  return fmt::format(R"({{"received":{},"total":{},"percent":{}}})", progress.received,
                     progress.total, progress.percent);
}

}  // namespace tq::update
