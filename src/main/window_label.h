// The label of a window that a page opens. The label decides which access
// rules apply to that window's page, so only a short, plain set of
// characters is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::app {

inline constexpr std::string_view kDefaultWindowLabel = "tamvo-game";
inline constexpr std::size_t kMaxWindowLabelLength = 48;

// The requested label (kDefaultWindowLabel when none) with everything but
// ASCII letters, digits, "_" and "-" dropped, cut after
// kMaxWindowLabelLength kept characters; kDefaultWindowLabel when nothing
// is left.
std::string opened_window_label(const std::optional<std::string>& requested);

}  // namespace tq::app
