/*
 * Checks UTF-8 validation, conversion to UTF-16LE and back, and the trimming of Unicode white
 * space. Malformed input makes a conversion fail as a whole; it is not patched with replacement
 * characters.
 */
#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace tq::text {
namespace {

TEST(Utf8, Validation) {
  EXPECT_TRUE(is_valid_utf8("plain \xc3\xa9 \xf0\x9f\x98\x80"));
  // In order: a cut-off sequence, an overlong slash, an encoded surrogate, a value above U+10FFFF,
  // a byte UTF-8 does not use, and a stray continuation byte.
  for (const char* bad : {"\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff", "a\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << "case " << static_cast<int>(static_cast<unsigned char>(bad[0]));
  }
}

TEST(Utf16le, RoundTripAndRefusals) {
  auto bytes = utf8_to_utf16le("A\xc3\xa9\xf0\x9f\x98\x80");
  ASSERT_TRUE(bytes);
  // U+1F600 needs the surrogate pair D83D DE00, stored low byte first as 3D D8 00 DE.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(utf16le_to_utf8(*bytes), "A\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_FALSE(utf16le_to_utf8({0x41}));                    // odd length
  EXPECT_FALSE(utf16le_to_utf8({0x3D, 0xD8}));              // lone high surrogate
  EXPECT_FALSE(utf16le_to_utf8({0x00, 0xDE, 0x41, 0x00}));  // lone low surrogate
  EXPECT_FALSE(utf8_to_utf16le("\xff"));
}

TEST(TrimUnicodeWhitespace, BothEnds) {
  EXPECT_EQ(trim_unicode_whitespace(" \t\r\n x y \xc2\xa0\xe2\x80\xa8"), "x y");
  EXPECT_EQ(trim_unicode_whitespace("\xe3\x80\x80"), "");
  EXPECT_EQ(trim_unicode_whitespace("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // ZWSP is not white space
}

}  // namespace
}  // namespace tq::text
