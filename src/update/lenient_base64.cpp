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

// The fast path's tables: a character's six bits already shifted to their
// place in a group of four, or the top bit for anything not in the alphabet,
// so a group costs four lookups, three ORs and one test.
constexpr std::uint32_t kNotAlphabet = 0x80000000;

constexpr std::array<std::uint32_t, 256> make_shifted(int shift) {
  std::array<std::uint32_t, 256> shifted{};
  for (std::size_t c = 0; c < 256; ++c) {
    shifted[c] = kTable[c] < kSkip ? std::uint32_t{kTable[c]} << shift : kNotAlphabet;
  }
  return shifted;
}

constexpr auto kShift18 = make_shifted(18);
constexpr auto kShift12 = make_shifted(12);
constexpr auto kShift6 = make_shifted(6);
constexpr auto kShift0 = make_shifted(0);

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
        const std::uint32_t group =
            kShift18[in[i]] | kShift12[in[i + 1]] | kShift6[in[i + 2]] | kShift0[in[i + 3]];
        if (group & kNotAlphabet) break;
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
