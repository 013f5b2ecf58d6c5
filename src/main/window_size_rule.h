// The size rules of the window commands: a default and a range for each
// side, in logical pixels.
#pragma once

#include <algorithm>
#include <optional>

#include "platform/shell/window_options.h"

namespace tq::app {

struct SideRule {
  double fallback;
  double min;
  double max;

  // Raised to the minimum first, then lowered to the maximum.
  double apply(std::optional<double> given) const {
    return std::min(std::max(given.value_or(fallback), min), max);
  }
};

struct SizeRule {
  SideRule width;
  SideRule height;

  shell::LogicalSize apply(std::optional<double> width_given,
                           std::optional<double> height_given) const {
    return {width.apply(width_given), height.apply(height_given)};
  }
};

// tamvo_window_ctl "size" on the calling window.
inline constexpr SizeRule kResizeRule{{1280, 320, 7680}, {800, 240, 4320}};
// The inner size of a window that tamvo_open_window builds.
inline constexpr SizeRule kOpenedWindowRule{{1280, 480, 7680}, {800, 360, 4320}};

}  // namespace tq::app
