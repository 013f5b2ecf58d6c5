/*
 * Runs strings through the two JavaScript literal writers and compares the exact source text they
 * produce. A table drives the general writer, one named test per row, while the variant for inline
 * HTML scripts has its own test of the extra escapes.
 */
#include "scripts/js_literal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace tq::app {
namespace {

struct LiteralCase {
  // The name is a view, so it must refer to text that outlives the parameter, as the table's
  // string literals do.
  std::string_view name;
  std::string input;
  std::string expected;
};

// Keeps gtest from printing the raw bytes of each case.
void PrintTo(const LiteralCase& c, std::ostream* os) {
  *os << c.name;
}

class JsStringLiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(JsStringLiteralTest, WritesTheValue) {
  EXPECT_EQ(js_string_literal(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsStringLiteralTest,
    testing::Values(
        LiteralCase{"empty", "", R"("")"},
        LiteralCase{"plain_url", "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14",
                    R"("https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14")"},
        LiteralCase{"quote_and_backslash", R"(a"b\c)", R"("a\"b\\c")"},
        LiteralCase{"apostrophe_and_space_stand", "it's a b", R"("it's a b")"},
        // NUL followed by a digit must not read as the octal escape "\01".
        LiteralCase{"nul_before_digit",
                    std::string("\0"
                                "1",
                                2),
                    R"("\u{0}1")"},
        LiteralCase{"tab_cr_lf", "\t\r\n", R"("\t\r\n")"},
        LiteralCase{"other_controls", "\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        LiteralCase{"c1_control", "\u0085", R"("\u{85}")"},
        LiteralCase{"line_and_paragraph_separators", "\u2028\u2029", R"("\u{2028}\u{2029}")"},
        LiteralCase{"no_break_and_ideographic_space", "\u00a0\u3000", R"("\u{a0}\u{3000}")"},
        LiteralCase{"format_characters", "\u200c\u200d\ufeff\u202e",
                    R"("\u{200c}\u{200d}\u{feff}\u{202e}")"},
        LiteralCase{"private_use_stands", "\ue000\U000f0000", "\"\ue000\U000f0000\""},
        LiteralCase{"unassigned_and_noncharacter", "\U000e0fff\uffff", R"("\u{e0fff}\u{ffff}")"},
        LiteralCase{"grapheme_extenders", "e\u0301\u064b\ufe0f", R"("e\u{301}\u{64b}\u{fe0f}")"},
        LiteralCase{"letters_stand", "تسولین Tessolin ñ 漢", R"("تسولین Tessolin ñ 漢")"},
        LiteralCase{"astral_symbol_stands", "\U0001F4E1", "\"\U0001F4E1\""},
        LiteralCase{"invalid_utf8_replaced",
                    "a\xff"
                    "b\xc3",
                    R"("a�b�")"},
        LiteralCase{"encoded_surrogate_replaced", "\xed\xa0\x80", R"("���")"}),
    [](const testing::TestParamInfo<LiteralCase>& param_info) {
      // The row name becomes part of the test name, so it must be unique and use only letters,
      // digits and underscores.
      return std::string(param_info.param.name);
    });

TEST(JsStringLiteralForHtmlScriptTest, EscapesAngleBracketsOnly) {
  // The ampersand stands because HTML does not decode entities inside a script element; an escaped
  // one would change the value.
  EXPECT_EQ(js_string_literal_for_html_script("</script><!--a&b-->"),
            R"("\u{3c}/script\u{3e}\u{3c}!--a&b--\u{3e}")");
  // The usual escapes still apply: the separator and the quote are escaped along with the angle
  // bracket.
  EXPECT_EQ(js_string_literal_for_html_script("x\u2028\"<"), R"("x\u{2028}\"\u{3c}")");
}

}  // namespace
}  // namespace tq::app
