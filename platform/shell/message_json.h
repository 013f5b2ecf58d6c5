// Reading the page half's call messages. The channel's hot path: a string
// argument of a mebibyte must not cost more than copying it, which the
// general reader (json.h) cannot offer.
#pragma once

#include <optional>
#include <string_view>

#include "platform/json/json.h"

namespace tq::shell {

// Nesting deeper than this is refused: the reader recurses.
inline constexpr int kMaxMessageDepth = 256;

// One JSON value (RFC 8259) with white space around it allowed; nullopt for
// anything else. Numbers keep their kind as in json.h: integers that fit are
// unsigned or signed integers, everything else a double. For a member
// named twice the last one wins.
std::optional<json::Value> parse_message_json(std::string_view text);

}  // namespace tq::shell
