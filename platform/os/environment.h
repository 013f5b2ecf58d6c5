// The process environment as the product reads it: raw bytes, or Unicode
// text where a variable must be valid UTF-8 to count.
#pragma once

#include <optional>
#include <string>

namespace tq::os {

// The variable's bytes, or nullopt when it is not set at all.
std::optional<std::string> env_bytes(const char* name);

// The variable's value when it is set and valid UTF-8; nullopt when unset or
// not valid Unicode.
std::optional<std::string> env_text(const char* name);

bool env_is_set(const char* name);

// Sets (and replaces) a variable. Only for the single-threaded start.
void set_env(const char* name, const std::string& value);

}  // namespace tq::os
