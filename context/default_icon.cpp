#include "context/default_icon.h"

#include <array>
#include <cstdint>

namespace tq::context {
namespace {

constexpr int kSide = 16;
constexpr int kRadius = 4;

// Inside the rounded square when the pixel centre lies within the corner
// circle or outside the corner boxes; compared in doubled coordinates so
// that pixel centres are whole numbers.
constexpr bool inside(int x, int y) {
  constexpr int kLow = 2 * kRadius;
  constexpr int kHigh = 2 * (kSide - kRadius);
  int cx = 2 * x + 1;
  int cy = 2 * y + 1;
  int dx = cx < kLow ? kLow - cx : (cx > kHigh ? cx - kHigh : 0);
  int dy = cy < kLow ? kLow - cy : (cy > kHigh ? cy - kHigh : 0);
  return dx * dx + dy * dy <= 4 * kRadius * kRadius;
}

constexpr std::array<std::uint8_t, kSide * kSide * 4> make_pixels() {
  std::array<std::uint8_t, kSide * kSide * 4> pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      if (!inside(x, y)) continue;
      auto* pixel = &pixels[static_cast<std::size_t>((y * kSide + x) * 4)];
      // A teal tile with a lighter centre bar.
      bool bar = y >= 6 && y <= 9 && x >= 3 && x <= 12;
      pixel[0] = bar ? 0xe6 : 0x1f;
      pixel[1] = bar ? 0xf4 : 0x8a;
      pixel[2] = bar ? 0xf1 : 0x84;
      pixel[3] = 0xff;
    }
  }
  return pixels;
}

constexpr auto kPixels = make_pixels();

}  // namespace

shell::WindowIcon default_window_icon() {
  return {.rgba = kPixels, .width = kSide, .height = kSide};
}

}  // namespace tq::context
