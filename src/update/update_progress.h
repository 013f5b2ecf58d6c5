// The progress report of a download, sent to the pages as an event.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::update {

inline constexpr std::string_view kUpdateProgressEvent = "tamvo://update-progress";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::int32_t percent = 0;
};

// -1 when no total was announced; otherwise received/total as a whole
// percentage, halves rounded away from zero, never above 100.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

// Compact JSON with the keys in the order received, total, percent.
std::string progress_json(const UpdateProgress& progress);

}  // namespace tq::update
