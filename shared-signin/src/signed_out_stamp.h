// "signed-out-at" in the sign-in directory: the time of the last sign-out
// everywhere, in decimal milliseconds since 1970 and "\n". Running shells
// compare it with what they have seen to know they must clear their pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tq::signin {

// The stamp; 0 for a missing, unreadable, unsafe or malformed file.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);

// Replaces the stamp's content with `stamp` and "\n". Failures are ignored by
// every caller, so none is reported; an unsafe directory is skipped.
void write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp);

// Trimmed of Unicode white space: an optional sign and 1+ digits within the
// signed 64-bit range. nullopt otherwise.
std::optional<std::int64_t> parse_stamp_text(std::string_view utf8);

}  // namespace tq::signin
