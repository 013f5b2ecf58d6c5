/*
 * Turns a call's JSON arguments into typed values, or into error text that can go back to the
 * page. Each optional getter gives optional_of a type check and a conversion, and optional_of
 * fetches the value through lookup. The required getters run the optional one and turn an empty
 * result into the missing-key error. Errors from lookup are already the whole text, so the later
 * layers pass them on unchanged.
 */
#include "platform/shell/args.h"

#include <fmt/format.h>

namespace tq::shell {

std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                     command, key);
}

namespace {

// Scalars are shown with their value, arrays and objects only by kind, so a large structure does
// not end up in the error text. Strings are written as JSON, which adds the quotes and escapes
// what is inside them.
std::string describe(const json::Value& value) {
  switch (value.type()) {
    case json::Value::value_t::null:
      return "null";
    case json::Value::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case json::Value::value_t::string:
      return fmt::format("string {}", json::dump_compact(value));
    case json::Value::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    // Read as unsigned, because values above the signed 64-bit maximum would come out negative
    // through the signed case.
    case json::Value::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case json::Value::value_t::number_float:
      return fmt::format("floating point `{}`", value.get<double>());
    case json::Value::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// The value under `key`, nullptr when absent or null, or the whole error
// text for a byte body.
std::expected<const json::Value*, std::string> lookup(const CommandRequest& request,
                                                      std::string_view key) {
  // A byte body has no keys, so asking it even for an optional argument is an error and not an
  // absent value.
  const auto* object = std::get_if<json::Value>(&request.args);
  if (object == nullptr) {
    return std::unexpected(
        invalid_args_text(key, request.command, bytes_payload_reason(request.command, key)));
  }
  // Arguments that are, say, an array or a bare number are refused whatever the key, for optional
  // arguments too.
  if (!object->is_object()) {
    return std::unexpected(invalid_args_text(key, request.command,
                                             type_mismatch_reason(*object, "a map of arguments")));
  }
  auto it = object->find(key);
  if (it == object->end() || it->is_null()) return nullptr;
  // Points into request.args, so it is good only while the request lives and its arguments stay
  // unchanged.
  return &*it;
}

// Shared body of the optional getters. `get` runs only after `check` has accepted the value, so a
// conversion need not handle other JSON types itself.
template <class T, class Check, class Get>
std::expected<std::optional<T>, std::string> optional_of(const CommandRequest& request,
                                                         std::string_view key,
                                                         std::string_view expected, Check check,
                                                         Get get) {
  auto found = lookup(request, key);
  if (!found) return std::unexpected(std::move(found.error()));
  // Absent and null are a success with nothing in it at this level; whether that is acceptable is
  // left to the caller.
  if (*found == nullptr) return std::optional<T>();
  if (!check(**found)) {
    return std::unexpected(
        invalid_args_text(key, request.command, type_mismatch_reason(**found, expected)));
  }
  return std::optional<T>(get(**found));
}

// Two layers are taken apart here: the outer one holds an error, the inner one tells absence. Only
// absence gets a new text; an error from below already names key and command.
template <class T>
std::expected<T, std::string> required(std::expected<std::optional<T>, std::string> found,
                                       const CommandRequest& request, std::string_view key) {
  if (!found) return std::unexpected(std::move(found.error()));
  if (!*found) {
    return std::unexpected(
        invalid_args_text(key, request.command, missing_key_reason(request.command, key)));
  }
  return std::move(**found);
}

// The unsigned test comes first: 9223372036854775808 read as a signed number would be negative and
// be refused. A 5 stored as signed passes, while -1 and the float 5.0 do not.
bool is_u64(const json::Value& v) {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

}  // namespace

std::string type_mismatch_reason(const json::Value& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(found), expected);
}

std::expected<std::optional<std::string>, std::string> optional_string(
    const CommandRequest& request, std::string_view key) {
  return optional_of<std::string>(
      request, key, "a string", [](const json::Value& v) { return v.is_string(); },
      [](const json::Value& v) { return v.get<std::string>(); });
}

// Whole numbers count as well, so 3 is read as 3.0; beyond 2^53 a whole number may be rounded.
std::expected<std::optional<double>, std::string> optional_f64(const CommandRequest& request,
                                                               std::string_view key) {
  return optional_of<double>(
      request, key, "f64", [](const json::Value& v) { return v.is_number(); },
      [](const json::Value& v) { return v.get<double>(); });
}

std::expected<std::optional<std::uint64_t>, std::string> optional_u64(const CommandRequest& request,
                                                                      std::string_view key) {
  return optional_of<std::uint64_t>(request, key, "u64", is_u64,
                                    [](const json::Value& v) { return v.get<std::uint64_t>(); });
}

// An empty string is a present value and is returned as such; only an absent or null one is
// reported missing.
std::expected<std::string, std::string> required_string(const CommandRequest& request,
                                                        std::string_view key) {
  return required(optional_string(request, key), request, key);
}

std::expected<double, std::string> required_f64(const CommandRequest& request,
                                                std::string_view key) {
  return required(optional_f64(request, key), request, key);
}

std::expected<std::uint64_t, std::string> required_u64(const CommandRequest& request,
                                                       std::string_view key) {
  return required(optional_u64(request, key), request, key);
}

// The window is empty when handle_call found no record for the calling label. The error is the
// bare text without the "invalid args" frame, since no key is involved.
std::expected<Window, std::string> calling_window(const CommandRequest& request) {
  if (!request.window) return std::unexpected(std::string(kNotWebviewWindow));
  return *request.window;
}

}  // namespace tq::shell
