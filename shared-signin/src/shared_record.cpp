#include "shared-signin/src/shared_record.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/json/json.h"
#include "platform/os/clock.h"

namespace tq::signin {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_refresh_token(std::string_view token) {
  return token.size() >= 16 && token.size() <= 4096 && is_token_text(token);
}

// Integer fields must be written as integers: 1.0 or 1e0 is not a version.
std::optional<std::int64_t> as_integer(const json::Value& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

struct Fields {
  const json::Value* v = nullptr;
  const json::Value* user_id = nullptr;
  const json::Value* refresh_token = nullptr;
  const json::Value* updated_at = nullptr;
};

std::optional<Fields> fields_of(const json::Value& root) {
  Fields f;
  if (root.is_object()) {
    // The strict reader has already refused repeated members.
    const auto member = [&](const char* name) -> const json::Value* {
      auto it = root.find(name);
      return it == root.end() ? nullptr : &*it;
    };
    f = {member("v"), member("user_id"), member("refresh_token"), member("updated_at")};
    if (!f.v || !f.user_id || !f.refresh_token) return std::nullopt;
    return f;
  }
  if (root.is_array()) {
    if (root.size() < 3 || root.size() > 4) return std::nullopt;
    f = {&root[0], &root[1], &root[2], root.size() == 4 ? &root[3] : nullptr};
    return f;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t now_ms() {
  const std::int64_t ns = os::system_time_ns();
  return ns < 0 ? 0 : ns / 1'000'000;
}

bool is_token_text(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.' || c == '/' || c == '=' ||
           c == '_' || c == '~';
  });
}

bool is_user_id_text(std::string_view text) {
  return !text.empty() && text.size() <= 64 &&
         std::ranges::all_of(text, [](char c) { return is_ascii_alnum(c) || c == '_' || c == '-'; });
}

std::optional<SharedRecord> make_shared_record(std::string_view user_id,
                                               std::string_view refresh_token) {
  if (!is_user_id_text(user_id) || !is_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord{1, std::string(user_id), std::string(refresh_token), now_ms()};
}

std::string shared_record_json(const SharedRecord& record) {
  // Both texts are of alphabets that never need escaping, and the member
  // order is part of the format, so the text is written directly.
  return fmt::format(R"({{"v":{},"user_id":"{}","refresh_token":"{}","updated_at":{}}})",
                     record.v, record.user_id, record.refresh_token, record.updated_at);
}

std::optional<SharedRecord> parse_shared_record(std::string_view text) {
  auto root = json::parse_strict(text);
  if (!root) return std::nullopt;
  auto f = fields_of(*root);
  if (!f) return std::nullopt;

  const auto v = as_integer(*f->v);
  if (!v || *v < 0 || *v > 255) return std::nullopt;
  if (!f->user_id->is_string() || !f->refresh_token->is_string()) return std::nullopt;
  std::int64_t updated_at = 0;
  if (f->updated_at) {
    const auto t = as_integer(*f->updated_at);
    if (!t) return std::nullopt;
    updated_at = *t;
  }

  SharedRecord record{static_cast<std::uint8_t>(*v), f->user_id->get<std::string>(),
                      f->refresh_token->get<std::string>(), updated_at};
  if (record.v != 1 || !is_user_id_text(record.user_id) ||
      !is_refresh_token(record.refresh_token)) {
    return std::nullopt;
  }
  return record;
}

}  // namespace tq::signin
