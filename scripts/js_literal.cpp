#include "scripts/js_literal.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>

namespace tq::app {
namespace {

bool is_printable(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    case U_SPACE_SEPARATOR:
      return c == U' ';
    default:
      return true;
  }
}

void append_code_point_escape(std::string& out, UChar32 c) {
  fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
}

void append_utf8(std::string& out, UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(buffer, length, c);
  out.append(buffer, length);
}

}  // namespace

std::string js_string_literal(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  std::size_t i = 0;
  const std::size_t length = utf8.size();
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    switch (c) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\0':
        out += "\\u{0}";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      default:
        break;
    }
    if (!is_printable(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) {
      append_code_point_escape(out, c);
    } else {
      append_utf8(out, c);
    }
  }
  out.push_back('"');
  return out;
}

std::string js_string_literal_for_html_script(std::string_view utf8) {
  // Every '<' or '>' in a js_string_literal result is a character of the
  // value itself, never part of an escape, so escaping them keeps the value.
  const std::string literal = js_string_literal(utf8);
  std::string out;
  out.reserve(literal.size());
  for (char c : literal) {
    if (c == '<') {
      out += "\\u{3c}";
    } else if (c == '>') {
      out += "\\u{3e}";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace tq::app
