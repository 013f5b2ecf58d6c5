#include "src/update/lenient_base64.h"

#include <array>
#include <cstdint>

namespace tq::update {
namespace {

constexpr std::uint8_t kSkip = 0x40;
constexpr std::uint8_t kEnd = 0x41;
constexpr std::uint8_t kBad = 0x80;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kBad);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  for (char c : {' ', '\t', '\r', '\n'}) table[static_cast<unsigned char>(c)] = kSkip;
  table['='] = kEnd;
  return table;
}

constexpr auto kTable = make_table();

}  // namespace

std::optional<std::string> decode_lenient_base64(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::string out;
  bool bad = false;
  out.resize_and_overwrite(size / 4 * 3 + 3, [&](char* buffer, std::size_t) {
    auto* dst = reinterpret_cast<unsigned char*>(buffer);
    std::size_t i = 0;
    std::uint32_t bits = 0;
    int bit_count = 0;
    // Fast path: four alphabet characters give three bytes at once; anything
    // else falls through to the one-at-a-time loop for that character.
    while (true) {
      while (bit_count == 0 && i + 4 <= size) {
        const std::uint32_t a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]],
                            d = kTable[in[i + 3]];
        if ((a | b | c | d) >= kSkip) break;
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        dst[0] = static_cast<unsigned char>(group >> 16);
        dst[1] = static_cast<unsigned char>(group >> 8);
        dst[2] = static_cast<unsigned char>(group);
        dst += 3;
        i += 4;
      }
      if (i >= size) break;
      const std::uint8_t value = kTable[in[i++]];
      if (value == kEnd) break;
      if (value == kSkip) continue;
      if (value == kBad) {
        bad = true;
        return std::size_t{0};
      }
      bits = bits << 6 | value;
      bit_count += 6;
      if (bit_count >= 8) {
        bit_count -= 8;
        *dst++ = static_cast<unsigned char>(bits >> bit_count);
        bits &= (1U << bit_count) - 1;
      }
    }
    return static_cast<std::size_t>(dst - reinterpret_cast<unsigned char*>(buffer));
  });
  if (bad) return std::nullopt;
  return out;
}

}  // namespace tq::update
