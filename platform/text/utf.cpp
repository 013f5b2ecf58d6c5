/*
 * Checks, converts and trims text one Unicode scalar value at a time. decode_utf8 is the strict
 * reader that validation, the conversion to UTF-16 and the trimming share; it moves the offset
 * only on success. append_utf8 is the matching writer, used on the way back from UTF-16. Malformed
 * input makes a conversion give nullopt with no partial output, while trimming just stops there.
 */
#include "platform/text/utf.h"

namespace tq::text {
namespace {

// Decodes one scalar value at `i`, advancing it; nullopt on malformed input.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // The lead byte gives the number of continuation bytes, the first payload bits and the smallest
  // value that needs this length. For E2 82 AC, extra is 2 and cp starts at 2; six bits each from
  // 82 and AC make it 0x82, then 0x20AC.
  int extra;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte in the lead position, or a byte from F8 up.
    return std::nullopt;
  }
  // The last byte needed is at i + extra, so a sequence cut short fails before anything past the
  // end is read.
  if (i + extra >= s.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min catches overlong forms: C0 AF would decode to 0x2F, which is below 0x80.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Start offset of the last scalar value ending at `end` (valid UTF-8 assumed).
std::size_t last_char_start(std::string_view s, std::size_t end) {
  // Needs end above 0, or the subtraction wraps; the trimming loop grants this with end > begin.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

// No range check is made here, so the caller must pass a scalar value.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (!decode_utf8(bytes, i)) return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> utf8_to_utf16le(std::string_view utf8) {
  std::vector<std::uint8_t> out;
  // An upper bound: ASCII doubles in size, longer sequences grow less or not at all.
  out.reserve(utf8.size() * 2);
  const auto unit = [&](char32_t u) {
    out.push_back(static_cast<std::uint8_t>(u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto cp = decode_utf8(utf8, i);
    if (!cp) return std::nullopt;
    if (*cp >= 0x10000) {
      // U+1F600 leaves v = 0xF600; its upper bits 0x3D give D83D and its low ten bits 0x200 give
      // DE00.
      const char32_t v = *cp - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(*cp);
    }
  }
  return out;
}

std::optional<std::string> utf16le_to_utf8(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t u = bytes[i] | (char32_t{bytes[i + 1]} << 8);
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = bytes[i + 2] | (char32_t{bytes[i + 3]} << 8);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      // Together with the loop's own step this passes all four bytes of the pair.
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::string_view trim_unicode_whitespace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    // Decoding advances a copy, so the first character that is not white space stays in the
    // result.
    std::size_t next = begin;
    const auto cp = decode_utf8(s, next);
    if (!cp || !is_white_space(*cp)) break;
    begin = next;
  }
  std::size_t end = s.size();
  // Stopping at begin makes text of white space alone come out empty.
  while (end > begin) {
    const std::size_t start = last_char_start(s, end);
    std::size_t next = start;
    const auto cp = decode_utf8(s, next);
    if (!cp || !is_white_space(*cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace tq::text
