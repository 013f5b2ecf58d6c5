// JavaScript string literals for values written into scripts.
#pragma once

#include <string>
#include <string_view>

namespace tq::app {

// A double-quoted JavaScript string literal whose value is exactly `utf8`,
// for init scripts such as "window.__TQ_PANEL_URL=" + literal + ";".
//  - '"' and '\' get a backslash before them;
//  - NUL is "\u{0}" (never "\0", which before a digit is a legacy octal
//    escape), tab "\t", carriage return "\r", line feed "\n";
//  - any other character that is not printable (control, format and
//    unassigned code points, separators other than the space) or that
//    extends a grapheme is "\u{hex}", lower case without leading zeros;
//  - every other character, non-ASCII letters included, stands as it is.
// Each invalid UTF-8 sequence becomes U+FFFD, so the output is always valid
// UTF-8 and always a valid literal.
std::string js_string_literal(std::string_view utf8);

// js_string_literal with '<' and '>' also escaped, so the literal can stand
// inside an HTML script element: no "</script" and no "<!--" can appear in
// it, and U+2028 and U+2029 are already escaped. '&' stays as it is (script
// text is not HTML-decoded).
std::string js_string_literal_for_html_script(std::string_view utf8);

}  // namespace tq::app
