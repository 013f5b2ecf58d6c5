// Percent-encode sets of the URL Standard and the helpers that use them.
// Internal to platform/url.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tq::weburl::detail {

// One bit per set; each set contains the ones before it where the Standard
// builds them on each other (query and fragment are siblings).
enum EncodeSet : std::uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
  kComponent = 1 << 6,
};

constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    bool c0 = c < 0x20 || c > 0x7E;
    bool fragment = c0 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    bool query = c0 || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    bool special_query = query || c == '\'';
    bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
    bool userinfo = path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                    (c >= '[' && c <= '^') || c == '|';
    bool component = userinfo || (c >= '$' && c <= '&') || c == '+' || c == ',';
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
        (c0 ? kC0Control : 0) | (fragment ? kFragment : 0) | (query ? kQuery : 0) |
        (special_query ? kSpecialQuery : 0) | (path ? kPath : 0) | (userinfo ? kUserinfo : 0) |
        (component ? kComponent : 0));
  }
  return t;
}

inline constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

inline bool in_set(unsigned char c, EncodeSet set) {
  return (kEncodeTable[c] & set) != 0;
}

// Appends `c`, percent-encoded when it is in `set`. Input is UTF-8, so
// encoding byte by byte encodes each code point's UTF-8 form.
inline void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_set(c, set)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

inline void append_encoded(std::string& out, std::string_view text, EncodeSet set) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (in_set(c, set)) {
      out.append(text.substr(run, i - run));
      append_encoded(out, c, set);
      run = i + 1;
    }
  }
  out.append(text.substr(run));
}

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline bool is_ascii_alpha(char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_hex(char c) {
  return hex_value(c) >= 0;
}
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Replaces every ill-formed UTF-8 sequence by U+FFFD, as decoding bytes to
// the Standard's scalar-value strings does. Returns false when `text` was
// already well-formed (then `out` is untouched).
bool repair_utf8(std::string_view text, std::string& out);

}  // namespace tq::weburl::detail
