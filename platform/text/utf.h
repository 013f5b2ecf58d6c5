// Small Unicode text helpers shared by the platform layer and the sign-in
// library: UTF-8 validation, UTF-16LE conversion and Unicode white-space
// trimming. No locale, no ICU: these are exact byte-level operations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq::text {

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// UTF-8 text to UTF-16 little-endian bytes, no terminator. Invalid UTF-8
// gives nullopt.
std::optional<std::vector<std::uint8_t>> utf8_to_utf16le(std::string_view utf8);

// UTF-16 little-endian bytes to UTF-8. An odd byte count or an unpaired
// surrogate gives nullopt.
std::optional<std::string> utf16le_to_utf8(const std::vector<std::uint8_t>& bytes);

// Appends the UTF-8 form of one Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Removes characters with the Unicode White_Space property from both ends of
// valid UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view utf8);

}  // namespace tq::text
