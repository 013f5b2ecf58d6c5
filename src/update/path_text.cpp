#include "src/update/path_text.h"

#include <algorithm>

namespace tq::update {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
  std::size_t length;  // 0: never starts a sequence
  unsigned char second_low;
  unsigned char second_high;
};

// Well-formed UTF-8 (Unicode Table 3-7): the lead byte fixes the length and
// the range of the second byte; later bytes are 80..BF.
LeadByte lead_byte(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      text += static_cast<char>(b);
      ++i;
      continue;
    }
    const LeadByte lead = lead_byte(b);
    std::size_t end = i + 1;
    bool complete = lead.length != 0;
    for (std::size_t k = 1; complete && k < lead.length; ++k, ++end) {
      const unsigned char low = k == 1 ? lead.second_low : 0x80;
      const unsigned char high = k == 1 ? lead.second_high : 0xBF;
      const bool fits = end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= low &&
                        static_cast<unsigned char>(bytes[end]) <= high;
      if (!fits) complete = false;
    }
    if (complete) {
      text.append(bytes.substr(i, lead.length));
      i += lead.length;
    } else {
      // The bytes that began a valid sequence are one ill-formed part.
      text.append(kReplacement);
      i = std::max(end - 1, i + 1);
    }
  }
  return text;
}

}  // namespace tq::update
