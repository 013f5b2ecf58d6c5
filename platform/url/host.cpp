/*
 * Turns the host text of a URL into its canonical form, or refuses it. parse_host picks the route:
 * brackets mean IPv6, an opaque host is only checked and encoded, and anything else is
 * percent-decoded, mapped by domain_to_ascii and then read as IPv4 if its last label looks like a
 * number. The order matters, because decoding and mapping can both produce digits and dots that
 * make a name an address. The parsers give numeric values, and separate serialisers write those
 * back, so different spellings of one address end up as the same text.
 */
#include "platform/url/host.h"

#include <unicode/uidna.h>

#include <array>
#include <cstring>

#include "platform/url/percent_encode.h"

namespace tq::weburl::detail {
namespace {

// '%' is not in this set, so an opaque host may contain percent escapes.
bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains are checked after percent-decoding, so a '%' still present is a literal one and is
// refused here.
bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// The IPv4 number parser: value of one dotted part, -1 on failure. Values
// beyond 2^32 are clamped to 2^32, which every caller rejects.
std::int64_t parse_ipv4_number(std::string_view part) {
  if (part.empty()) return -1;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    // "0x" alone leaves an empty part, which passes the loop below and counts as 0.
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::int64_t value = 0;
  constexpr std::int64_t kCap = std::int64_t{1} << 32;
  for (char c : part) {
    int digit = hex_value(c);
    // The radix test rejects digits too large for the base: "08" is read as octal, and its 8 gives
    // -1.
    if (digit < 0 || digit >= radix || (radix == 10 && !is_ascii_digit(c))) return -1;
    value = value * radix + digit;
    // Clamping on every digit keeps the next product near 2^36 at most, so a part of any length
    // cannot overflow.
    if (value > kCap) value = kCap;
  }
  return value;
}

bool ends_in_a_number(std::string_view host) {
  if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
  }
  auto dot = host.rfind('.');
  std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last) >= 0;
}

// Returns the address, or -1 on failure.
std::int64_t parse_ipv4(std::string_view host) {
  std::array<std::int64_t, 4> numbers{};
  std::size_t count = 0;
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::size_t start = 0;
  while (true) {
    auto dot = host.find('.', start);
    std::string_view part = host.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // A fifth part is refused before it could be stored past the end of numbers.
    if (count == 4) return -1;
    std::int64_t n = parse_ipv4_number(part);
    if (n < 0) return -1;
    numbers[count++] = n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return -1;
  }
  std::int64_t last = numbers[count - 1];
  // The last part fills all the bytes the earlier ones left over. For "127.1", count is 2, so the
  // last part must be below 2^24; the address is 1 plus 127 << 24, which is 127.0.0.1. With a
  // single part the bound is 2^32, which also refuses a clamped value.
  if (last >= (std::int64_t{1} << (8 * (5 - count)))) return -1;
  std::int64_t address = last;
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return address;
}

std::string serialize_ipv4(std::int64_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift) out += '.';
  }
  return out;
}

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  // Index of the piece that follows "::", or -1 while none has been seen; a second "::" is an
  // error.
  int compress = -1;
  std::size_t p = 0;
  // Reading past the end gives -1, so the lookahead below needs no length checks.
  auto at = [&](std::size_t i) -> int {
    return i < in.size() ? static_cast<unsigned char>(in[i]) : -1;
  };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // "::" uses up one piece itself, so it stands for at least one zero piece.
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && at(p) != -1 && is_ascii_hex(static_cast<char>(at(p)))) {
      value = value * 16 + hex_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex are really the first decimal part, so go back and read them
      // again.
      p -= static_cast<std::size_t>(length);
      // The dotted tail fills two pieces, so it can start at piece 6 at the latest.
      if (piece > 6) return std::nullopt;
      int seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (seen > 0) {
          if (at(p) == '.' && seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !is_ascii_digit(static_cast<char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            // A second digit after a leading 0 is refused: "01" is not a valid part here.
            return std::nullopt;
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(
            address[static_cast<std::size_t>(piece)] * 0x100 + ipv4_piece);
        ++seen;
        if (seen == 2 || seen == 4) ++piece;
      }
      if (seen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon at the very end has no piece after it.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[static_cast<std::size_t>(piece)] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  if (compress != -1) {
    // Moves the pieces read after "::" to the end, leaving zeros in the gap. "1::2" is stored as
    // 1, 0, 2 with compress 2 and piece 3, so one swap takes the 2 from index 2 to index 7.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[static_cast<std::size_t>(piece)],
                address[static_cast<std::size_t>(compress + swaps - 1)]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    // Without "::" all eight pieces must be written out.
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces is compressed.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[static_cast<std::size_t>(i)] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[static_cast<std::size_t>(j)] == 0) ++j;
    if (j - i > best_len) {
      best = i;
      best_len = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[static_cast<std::size_t>(i)] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // After an earlier piece one colon is already in place, so a second completes the "::"; at
      // the start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    unsigned v = address[static_cast<std::size_t>(i)];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      unsigned d = (v >> shift) & 15;
      // Leading zeros are dropped, but the last digit is written even for a zero piece.
      if (d || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

const UIDNA* uts46() {
  // Opened on first use and shared from then on. A failed open is kept as nullptr too, so it is
  // not tried again.
  static const UIDNA* idna = [] {
    UErrorCode error = U_ZERO_ERROR;
    const UIDNA* made =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &error);
    return U_FAILURE(error) ? nullptr : made;
  }();
  return idna;
}

// Tells whether a name needs ICU: it has a non-ASCII byte, or a label starting with "xn--" in
// either case, whose encoded form must be validated. Other names are only lowercased.
bool needs_idna(std::string_view domain) {
  for (std::size_t i = 0; i < domain.size(); ++i) {
    auto c = static_cast<unsigned char>(domain[i]);
    if (c >= 0x80) return true;
    if ((i == 0 || domain[i - 1] == '.') && (c == 'x' || c == 'X') && i + 3 < domain.size() &&
        (domain[i + 1] | 0x20) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (!needs_idna(domain)) {
    result.resize(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) result[i] = ascii_lower(domain[i]);
  } else {
    const UIDNA* idna = uts46();
    // ICU takes 32-bit lengths; this limit also covers the buffer of twice the size plus 16.
    if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
    // CheckHyphens=false and VerifyDnsLength=false have no ICU switch: their
    // errors are reported and ignored here.
    constexpr std::uint32_t kIgnored =
        UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
        UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    result.resize(domain.size() * 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode error = U_ZERO_ERROR;
      UIDNAInfo info = UIDNA_INFO_INITIALIZER;
      int32_t length =
          uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                 result.data(), static_cast<int32_t>(result.size()), &info, &error);
      // The first overflow reports the length needed, so the second attempt uses exactly that.
      // Another overflow counts as a failure.
      if (error == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
        result.resize(static_cast<std::size_t>(length));
        continue;
      }
      if (U_FAILURE(error) || (info.errors & ~kIgnored) != 0) return std::nullopt;
      result.resize(static_cast<std::size_t>(length));
      break;
    }
  }
  if (result.empty()) return std::nullopt;
  // The check runs on the mapped name because mapping can create forbidden characters: the
  // full-width solidus U+FF0F becomes '/'.
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

std::optional<std::string> parse_ipv6_text(std::string_view input) {
  auto address = parse_ipv6(input);
  if (!address) return std::nullopt;
  return serialize_ipv6(*address);
}

std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // A lone "[" fails the first test, since its last character is the same bracket.
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serialize_ipv6(*address) + "]";
  }
  // Opaque hosts are neither lowercased nor read as IPv4, and an empty one is accepted.
  if (is_opaque) {
    for (char c : input) {
      if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
    }
    std::string out;
    append_encoded(out, input, kC0Control);
    return out;
  }
  std::string decoded =
      input.find('%') == std::string_view::npos ? std::string(input) : percent_decode(input);
  auto ascii = domain_to_ascii(decoded);
  if (!ascii) return std::nullopt;
  if (ends_in_a_number(*ascii)) {
    std::int64_t address = parse_ipv4(*ascii);
    // Once the last label looks numeric there is no way back to a domain name.
    if (address < 0) return std::nullopt;
    return serialize_ipv4(address);
  }
  return ascii;
}

}  // namespace tq::weburl::detail
