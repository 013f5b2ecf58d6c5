/*
 * Splits a version text from the right: build metadata after the first plus, then the pre-release
 * after the first hyphen, then three dotted numbers. Each piece is checked before it is stored,
 * and the first failure found ends the parse, so a caller gets either a complete version or an
 * error.
 */
#include "platform/shell/semantic_version.h"

#include <charconv>

namespace tq::shell {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric core part: digits, no leading zero unless it is "0".
std::expected<std::uint64_t, VersionError> parse_number(std::string_view part) {
  if (part.empty() || (part.size() > 1 && part[0] == '0')) {
    return std::unexpected(VersionError::Malformed);
  }
  for (char c : part) {
    if (!is_digit(c)) return std::unexpected(VersionError::Malformed);
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Only digits get this far, so range is what can still fail: 18446744073709551615 fits,
  // 18446744073709551616 is Overflow.
  if (ec == std::errc::result_out_of_range) return std::unexpected(VersionError::Overflow);
  if (ec != std::errc{} || end != part.data() + part.size()) {
    return std::unexpected(VersionError::Malformed);
  }
  return value;
}

// Dot-separated non-empty identifiers; numeric ones in a pre-release have no
// leading zero.
bool valid_identifiers(std::string_view text, bool numeric_leading_zero_allowed) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // Catches a leading, doubled or trailing dot: after "a." start equals the size, and substr
    // gives an empty piece.
    if (id.empty()) return false;
    bool numeric = true;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
      numeric = numeric && is_digit(c);
    }
    // "0" and "01a" pass either way; "01" passes as build metadata but not in a pre-release.
    if (numeric && !numeric_leading_zero_allowed && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::expected<SemanticVersion, VersionError> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The build part must go first because it may hold hyphens: in "1.2.3+a-b" the hyphen must not
  // start a pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(build, true)) return std::unexpected(VersionError::Malformed);
    version.build_metadata = build;
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    std::string_view pre = text.substr(dash + 1);
    if (!valid_identifiers(pre, false)) return std::unexpected(VersionError::Malformed);
    version.pre_release = pre;
    text = text.substr(0, dash);
  }
  std::size_t first = text.find('.');
  std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::unexpected(VersionError::Malformed);
  auto major = parse_number(text.substr(0, first));
  auto minor = parse_number(text.substr(first + 1, second - first - 1));
  auto patch = parse_number(text.substr(second + 1));
  // With several bad parts, the leftmost one decides which error is returned.
  for (const auto* part : {&major, &minor, &patch}) {
    if (!*part) return std::unexpected(part->error());
  }
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

}  // namespace tq::shell
