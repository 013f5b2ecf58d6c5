// The shared sign-in record: who is signed in and the refresh token that any
// of the maker's desktop shells can resume the platform session with. Its
// JSON text is a format shared with those shells.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tq::signin {

struct SharedRecord {
  std::uint8_t v = 1;
  std::string user_id;
  std::string refresh_token;
  std::int64_t updated_at = 0;  // ms since 1970, when the record was made
};

// The system clock in whole milliseconds since 1970-01-01 UTC; 0 before it.
std::int64_t now_ms();

// Every byte is A-Z, a-z, 0-9 or one of + - . / = _ ~ (true for "").
bool is_token_text(std::string_view text);

// 1 to 64 bytes of A-Z, a-z, 0-9, "_" and "-".
bool is_user_id_text(std::string_view text);

// A fresh record (v 1, updated_at now) when both texts keep the rules.
std::optional<SharedRecord> make_shared_record(std::string_view user_id,
                                               std::string_view refresh_token);

// {"v":1,"user_id":"…","refresh_token":"…","updated_at":N}, no white space.
std::string shared_record_json(const SharedRecord& record);

// Reads a stored text: the object form (members in any order, unknown ones
// skipped, none repeated) or the array form [v, user_id, refresh_token
// (, updated_at)]. Any syntax, type or rule failure gives nullopt.
std::optional<SharedRecord> parse_shared_record(std::string_view text);

}  // namespace tq::signin
