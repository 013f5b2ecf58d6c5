/*
 * Parses one JSON text into a value by recursive descent, in a single forward pass over the
 * caller's buffer. Each read step moves a shared cursor and returns false on the first error,
 * which passes straight up and discards whatever was built so far. Containers recurse through
 * read_value() with a depth count that limits stack use. Strings are copied in long runs, because
 * large ones are the expected load.
 */
#include "platform/shell/message_json.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tq::shell {
namespace {

// Borrows the text without copying it, so the buffer must outlive the reader. The text need not
// end in a null byte, so the cursor is compared with the end before it is read.
class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  std::optional<json::Value> document() {
    json::Value value;
    skip_space();
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    // Anything left after the value is an error: "1 2" fails here.
    if (p_ != end_) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // The length is checked first so that memcmp stays inside the buffer. A mismatch leaves the
  // cursor where it was.
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool read_value(json::Value& out, int depth) {
    // `depth`: the containers around this value.
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        // The outermost value has depth 0, so exactly kMaxMessageDepth nested containers are
        // accepted. Scalars don't add to the depth.
        return depth < kMaxMessageDepth && read_object(out, depth + 1);
      case '[':
        return depth < kMaxMessageDepth && read_array(out, depth + 1);
      case '"': {
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't':
        // `out` is set before the word is checked; that is harmless because a false result makes
        // the callers drop it.
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        // Any other character lands here too; read_number() rejects what doesn't start with a
        // digit or a minus.
        return read_number(out);
    }
  }

  bool read_object(json::Value& out, int depth) {
    ++p_;
    out = json::Value::object();
    skip_space();
    // The empty object is handled only here. After a comma the loop insists on a key, so {"a":1,}
    // fails.
    if (p_ != end_ && *p_ == '}') return ++p_, true;
    for (;;) {
      skip_space();
      std::string key;
      if (p_ == end_ || *p_ != '"' || !read_string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return false;
      ++p_;
      skip_space();
      json::Value member;
      if (!read_value(member, depth)) return false;
      // With duplicate keys the last one wins: {"a":1,"a":2} keeps 2.
      out[std::move(key)] = std::move(member);
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == '}') return ++p_, true;
      if (*p_ != ',') return false;
      ++p_;
    }
  }

  bool read_array(json::Value& out, int depth) {
    ++p_;
    out = json::Value::array();
    skip_space();
    if (p_ != end_ && *p_ == ']') return ++p_, true;
    for (;;) {
      skip_space();
      json::Value element;
      // In "[1,]" this meets the closing bracket and fails, so a trailing comma is refused.
      if (!read_value(element, depth)) return false;
      out.push_back(std::move(element));
      skip_space();
      if (p_ == end_) return false;
      if (*p_ == ']') return ++p_, true;
      if (*p_ != ',') return false;
      ++p_;
    }
  }

  // Takes an unsigned char so that UTF-8 bytes from 0x80 up count as plain; as signed values they
  // would fall below 0x20.
  static bool is_plain(unsigned char c) { return c != '"' && c != '\\' && c >= 0x20; }

  // Skips a run of plain characters eight at a time: strings of a mebibyte
  // are the reason this reader exists.
  void skip_plain() {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    while (end_ - p_ >= 8) {
      std::uint64_t word;
      // memcpy reads the word without needing p_ to be aligned.
      std::memcpy(&word, p_, 8);
      // Subtracting 1 from a zero byte borrows and sets its top bit; `~v` rules out bytes whose
      // top bit was already set. The XOR below turns a wanted character into zero: a quote is 0x22
      // ^ 0x22 = 0.
      auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
      // A byte below 0x20, a quote or a backslash stops the fast run.
      std::uint64_t low = (word - kOnes * 0x20) & ~word & kHighs;
      // A borrow can also flag the byte above a real match, but not a word without one. So the
      // test only decides whether to stop, and the byte loop below finds the exact place.
      if (low | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) break;
      p_ += 8;
    }
    while (p_ != end_ && is_plain(static_cast<unsigned char>(*p_))) ++p_;
  }

  bool read_hex4(std::uint32_t& value) {
    if (end_ - p_ < 4) return false;
    auto [next, error] = std::from_chars(p_, p_ + 4, value, 16);
    // All four digits must be used: in "12G4" from_chars stops after two, and the escape is
    // refused. p_ moves only on success.
    if (error != std::errc() || next != p_ + 4) return false;
    p_ += 4;
    return true;
  }

  // U+20AC takes the three-byte branch: 0xE0|2, 0x80|2, 0x80|0x2C, giving E2 82 AC. read_escape()
  // replaces lone surrogates before calling this.
  static void append_utf8(std::string& out, std::uint32_t cp) {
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

  bool read_escape(std::string& out) {
    if (p_ == end_) return false;
    char c = *p_++;
    switch (c) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u': {
        std::uint32_t cp = 0;
        if (!read_hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
          const char* save = p_;
          p_ += 2;
          std::uint32_t low = 0;
          if (read_hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
            // D83D with DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            append_utf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
            return true;
          }
          p_ = save;
        }
        // A lone surrogate (JSON.stringify writes them escaped) becomes U+FFFD.
        append_utf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
        return true;
      }
      default:
        return false;
    }
  }

  // Alternates between copying a plain run and decoding one escape. It appends to `out`, so
  // callers pass an empty string.
  bool read_string(std::string& out) {
    ++p_;  // the opening quote
    for (;;) {
      const char* run = p_;
      skip_plain();
      out.append(run, p_);
      if (p_ == end_) return false;
      if (*p_ == '"') return ++p_, true;
      if (*p_ != '\\') return false;  // a raw control character
      ++p_;
      if (!read_escape(out)) return false;
    }
  }

  bool read_number(json::Value& out) {
    // The grammar first: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
    const char* start = p_;
    // Returns how many digits were passed; zero means a required digit is missing.
    auto digits = [&] {
      const char* from = p_;
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    // The syntax is checked by hand because from_chars takes more than JSON does, such as "inf" or
    // "nan".
    bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return false;
    // A zero ends the integer part: "01" reads as 0, and the leftover 1 then fails in the caller.
    if (*p_ == '0') {
      ++p_;
    } else if (digits() == 0) {
      return false;
    }
    bool integral = true;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      integral = false;
      if (digits() == 0) return false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      integral = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (digits() == 0) return false;
    }
    // Whole numbers stay exact as 64-bit integers, signed only when negative. One too large, such
    // as 18446744073709551616, falls through to double and may lose digits. "1.0" and "1e2" go to
    // double directly.
    if (integral) {
      if (negative) {
        std::int64_t value = 0;
        if (std::from_chars(start, p_, value).ec == std::errc()) return out = value, true;
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(start, p_, value).ec == std::errc()) return out = value, true;
      }
    }
    double value = 0;
    auto result = std::from_chars(start, p_, value);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) return false;
    out = value;
    return true;
  }

  const char* p_;
  const char* end_;
};

}  // namespace

std::optional<json::Value> parse_message_json(std::string_view text) {
  return Reader(text).document();
}

}  // namespace tq::shell
