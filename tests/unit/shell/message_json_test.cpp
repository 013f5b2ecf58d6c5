/*
 * Holds parse_message_json to the results of json::Value, the general reader: an accepted text
 * must give an equal value of the same type, and strings dumped by json::Value must read back
 * unchanged. The other cases pin what is refused, how deep arrays may nest, and how string
 * scanning copes with a special character at different offsets. A refusal shows as a result that
 * tests false.
 */
#include <gtest/gtest.h>

#include "platform/shell/message_json.h"

namespace tq::shell {
namespace {

TEST(MessageJsonTest, ReadsWhatTheGeneralReaderReads) {
  const char* texts[] = {
      R"({"cmd":"x","args":{"a":[1,-2,3.5,1e3,true,false,null,"s"],"b":{}}})",
      R"(  [ ]  )",
      R"("\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00")",
      R"(18446744073709551615)",
      R"(-9223372036854775808)",
      R"(18446744073709551616)",
      R"(0.1e-2)",
      "\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\"",
  };
  for (const char* text : texts) {
    auto fast = parse_message_json(text);
    ASSERT_TRUE(fast) << text;
    auto general = json::Value::parse(text);
    EXPECT_EQ(*fast, general) << text;
    // The type is compared as well, so a number that compares equal but is held as another kind
    // still fails.
    EXPECT_EQ(fast->type(), general.type()) << text;
  }
}

TEST(MessageJsonTest, RefusesWhatIsNotOneJsonValue) {
  const char* texts[] = {
      "",    "{",       "{\"a\"}",   "{\"a\":1,}", "[1,]",    "01",       "1.",  "-",  "1e", "tru",
      "\"a", "\"\\x\"", "\"\\u12\"", "[1] 2",      "{'a':1}", "\"\x01\"", "nul", "+1", ".5", "NaN"};
  for (const char* text : texts) EXPECT_FALSE(parse_message_json(text)) << text;
}

TEST(MessageJsonTest, LoneSurrogatesAndDepth) {
  // A high surrogate without its partner does not refuse the text: it becomes U+FFFD, the bytes ef
  // bf bd, and the x after it is kept.
  EXPECT_EQ(parse_message_json(R"("\ud800x")")->get<std::string>(), "\xef\xbf\xbdx");
  std::string deep(kMaxMessageDepth, '[');
  deep += std::string(kMaxMessageDepth, ']');
  EXPECT_TRUE(parse_message_json(deep));
  // deep already uses the full allowance, so one more pair of brackets goes over it by exactly
  // one.
  EXPECT_FALSE(parse_message_json("[" + deep + "]"));
  // Far deeper than any stack allows: refused, not a crash.
  EXPECT_FALSE(parse_message_json(std::string(1'000'000, '[')));
}

TEST(MessageJsonTest, EscapesAndStopsAtEveryOffset) {
  // The reader skips plain text eight bytes at a time; a special character
  // may sit anywhere in such a word.
  for (std::size_t at = 0; at < 20; ++at) {
    for (std::string special : {"\"", "\\", "\n", "\u0001", "Ã©"}) {
      // With at = 8 this gives eight a's, the special text, then eleven b's.
      std::string text = std::string(at, 'a') + special + std::string(19 - at, 'b');
      std::string encoded = json::Value(text).dump();
      auto parsed = parse_message_json(encoded);
      ASSERT_TRUE(parsed) << encoded;
      EXPECT_EQ(parsed->get<std::string>(), text) << encoded;
    }
    // 0x1f is the highest control byte, which JSON forbids unescaped inside a string.
    std::string raw = "\"" + std::string(at, 'a') + '\x1f' + "\"";
    EXPECT_FALSE(parse_message_json(raw)) << at;
    std::string unterminated = "\"" + std::string(at, 'a');
    EXPECT_FALSE(parse_message_json(unterminated)) << at;
  }
}

TEST(MessageJsonTest, LargeStringsArriveWhole) {
  std::string big(1 << 20, 'x');
  // The newline is dumped as an escape, so the reader must leave plain copying once and then take
  // it up again for the remaining million bytes.
  big[1000] = '\n';
  std::string text = json::Value(big).dump();
  EXPECT_EQ(parse_message_json(text)->get<std::string>(), big);
}

}  // namespace
}  // namespace tq::shell
