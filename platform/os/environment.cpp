#include "platform/os/environment.h"

#include <cstdlib>

#include "platform/text/utf.h"

namespace tq::os {

std::optional<std::string> env_bytes(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_text(const char* name) {
  auto value = env_bytes(name);
  if (value && !text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool env_is_set(const char* name) { return std::getenv(name) != nullptr; }

void set_env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

}  // namespace tq::os
