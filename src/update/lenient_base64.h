// The forgiving base64 decoder of the update chunks (standard alphabet):
// blanks, tabs, CR and LF are skipped anywhere, the first "=" ends the data
// whatever follows it, and leftover bits at the end are dropped, so no
// padding is needed. Any other character is an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::update {

inline constexpr std::string_view kBadBase64 = "bad base64";

// The decoded bytes, or nullopt on a character outside the alphabet.
std::optional<std::string> decode_lenient_base64(std::string_view text);

}  // namespace tq::update
