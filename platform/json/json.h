// JSON values, a strict reader and a compact writer.
//
// Values are nlohmann::json: objects keep their members in byte order of
// the names, so a compact dump writes them in that order. The strict reader
// refuses a member name repeated in the top-level object, which the
// library's own parser silently accepts (last one wins).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tq::json {

using Value = nlohmann::json;

enum class ParseError {
  Syntax,           // not exactly one JSON value, white space around it allowed
  DuplicateMember,  // the top-level object names a member twice
};

// Exactly one JSON value; numbers keep their kind (integer, unsigned or
// float, so "1.0" is not an integer).
std::expected<Value, ParseError> parse_strict(std::string_view text);

// The value without any white space. Strings that are not valid UTF-8 have
// their bad bytes replaced by U+FFFD rather than failing.
std::string dump_compact(const Value& value);

}  // namespace tq::json
