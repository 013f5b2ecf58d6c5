/*
 * Tests the sign-in record that several shells share. make_shared_record checks the user id and
 * token and stamps version and time, shared_record_json writes compact JSON, and
 * parse_shared_record reads that form and an array form. The reader applies the id and token rules
 * again, so a well-formed text with a bad id or a short token still reads as no record. Refusals
 * come back as an empty result.
 */
#include "shared-signin/src/shared_record.h"

#include <gtest/gtest.h>

#include <string>

namespace tq::signin {
namespace {

// Sixteen bytes is the shortest token accepted, so this also tests the lower limit.
const std::string kToken16 = "abcdefghijklmnop";

TEST(MakeSharedRecord, AppliesTheUserIdAndTokenRules) {
  struct Case {
    std::string user_id;
    std::string token;
    bool made;
  };
  // User ids run from 1 to 64 bytes and may hold letters, digits, "_" and "-"; tokens run from 16
  // to 4096 bytes. The tokens with a space, colon or percent sign are 17 bytes long, so it is the
  // character and not the length that refuses them.
  const Case cases[] = {
      {"a", kToken16, true},
      {std::string(64, 'u'), kToken16, true},
      {"", kToken16, false},
      {std::string(65, 'u'), kToken16, false},
      {"ana.b", kToken16, false},
      {"ana b", kToken16, false},
      {"an\xc3\xa9", kToken16, false},
      {"a_b-C9", kToken16, true},
      {"u", std::string(15, 't'), false},
      {"u", std::string(4096, 't'), true},
      {"u", std::string(4097, 't'), false},
      {"u", "abcdefgh ijklmnop", false},
      {"u", "abcdefgh:ijklmnop", false},
      {"u", "abcdefgh%ijklmnop", false},
      {"u", "ab+/=~-._cdefghijkl", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(make_shared_record(c.user_id, c.token).has_value(), c.made)
        << "user_id of " << c.user_id.size() << " bytes, token of " << c.token.size() << " bytes";
  }
}

TEST(MakeSharedRecord, StampsVersionAndTime) {
  // The stamp is caught between two readings of the clock, so no exact time is needed, provided
  // the clock is not set back during the test.
  const auto before = now_ms();
  auto record = make_shared_record("ana", kToken16);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v, 1);
  EXPECT_GE(record->updated_at, before);
  EXPECT_LE(record->updated_at, now_ms());
}

TEST(SharedRecordJson, IsCompactInKeyOrder) {
  // Filled in directly, past make_shared_record, so that the time is fixed and the text can be
  // compared exactly.
  SharedRecord record{1, "ana", kToken16, 0};
  EXPECT_EQ(shared_record_json(record),
            R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":0})");
  record.updated_at = 1700000000123;
  // 66 is the fixed text plus a 13-digit time (52 before it, 13 digits, 1 closing brace); the user
  // id adds 3 and the token 16, giving 85 bytes.
  EXPECT_EQ(shared_record_json(record).size(), 66 + 3 + 16);
  // A negative time is written with its sign, neither clamped nor refused.
  record.updated_at = -5;
  EXPECT_TRUE(shared_record_json(record).ends_with(R"("updated_at":-5})"));
}

TEST(ParseSharedRecord, ReadsTheFormsOtherShellsWrite) {
  struct Case {
    const char* text;
    // For a row that does read, this is the expected time, which is 0 when the text has none.
    std::optional<std::int64_t> updated_at;  // nullopt: reads as no record
  };
  // Keys may come in any order, unknown ones are skipped, and escapes are decoded before the id is
  // checked. The array form lists version, id, token and an optional time, so two or five elements
  // are refused. Numbers must be written as integers: 1.0 and 1e3 fail, as does
  // 9223372036854775808, one above the largest 64-bit signed value. A null time is refused
  // although a missing one is not, and a repeated key refuses the record.
  const Case cases[] = {
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":7})", 7},
      {R"({"updated_at":7,"refresh_token":"abcdefghijklmnop","user_id":"ana","v":1})", 7},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","x":[1,{"y":null}]})", 0},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":-3})", -3},
      {R"({"v":1,"user_id":"an\u0061","refresh_token":"abcdefghijklmnop"})", 0},
      {" \r\n\t{\"v\":1,\"user_id\":\"ana\",\"refresh_token\":\"abcdefghijklmnop\"}\n ", 0},
      {R"([1,"ana","abcdefghijklmnop"])", 0},
      {R"([1,"ana","abcdefghijklmnop",9])", 9},
      {R"({"v":2,"user_id":"ana","refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1.0,"user_id":"ana","refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":"1","user_id":"ana","refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1,"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1,"refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":1.5})",
       std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":null})",
       std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":9223372036854775808})",
       std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop","updated_at":1e3})",
       std::nullopt},
      {R"({"v":1,"user_id":["ana"],"refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1,"user_id":"a.b","refresh_token":"abcdefghijklmnop"})", std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"short"})", std::nullopt},
      {R"([1,"ana","abcdefghijklmnop",9,10])", std::nullopt},
      {R"([1,"ana"])", std::nullopt},
      {R"({"v":1,"user_id":"ana","refresh_token":"abcdefghijklmnop"}x)", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    auto record = parse_shared_record(c.text);
    // Must stop the test on a mismatch: once both agree, a record that was read guarantees that
    // *c.updated_at below holds a value.
    ASSERT_EQ(record.has_value(), c.updated_at.has_value()) << c.text;
    if (record) {
      EXPECT_EQ(record->user_id, "ana");
      EXPECT_EQ(record->updated_at, *c.updated_at) << c.text;
    }
  }
}

TEST(ParseSharedRecord, RoundTripsWhatItWrites) {
  // The id has a hyphen and the token is far longer than the minimum, yet both keep the rules, so
  // the reader must accept what was written.
  auto made = make_shared_record("user-1", std::string(300, 'k'));
  ASSERT_TRUE(made);
  auto read = parse_shared_record(shared_record_json(*made));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->user_id, made->user_id);
  EXPECT_EQ(read->refresh_token, made->refresh_token);
  EXPECT_EQ(read->updated_at, made->updated_at);
}

}  // namespace
}  // namespace tq::signin
