// Argument helpers for command handlers: the facility's argument-error
// texts, and typed lookups that produce them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/command.h"

namespace tq::shell {

inline constexpr std::string_view kNotWebviewWindow = "current webview is not a WebviewWindow";

// "invalid args `KEY` for command `COMMAND`: REASON"
std::string invalid_args_text(std::string_view key, std::string_view command,
                              std::string_view reason);
// "command COMMAND missing required key KEY"
std::string missing_key_reason(std::string_view command, std::string_view key);
// "command COMMAND expected a value for key KEY but the IPC call used a bytes payload"
std::string bytes_payload_reason(std::string_view command, std::string_view key);
// "invalid type: FOUND, expected EXPECTED" (e.g. "invalid type: string \"a\", expected f64")
std::string type_mismatch_reason(const json::Value& found, std::string_view expected);

// Required arguments: absent (or null), of the wrong type, or asked of a
// byte body, they fail with the whole "invalid args" text.
std::expected<std::string, std::string> required_string(const CommandRequest& request,
                                                        std::string_view key);
std::expected<double, std::string> required_f64(const CommandRequest& request,
                                                std::string_view key);
std::expected<std::uint64_t, std::string> required_u64(const CommandRequest& request,
                                                       std::string_view key);

// Optional arguments: absent or null give nullopt; a present value of the
// wrong type fails like a required one.
std::expected<std::optional<std::string>, std::string> optional_string(
    const CommandRequest& request, std::string_view key);
std::expected<std::optional<double>, std::string> optional_f64(const CommandRequest& request,
                                                               std::string_view key);
std::expected<std::optional<std::uint64_t>, std::string> optional_u64(const CommandRequest& request,
                                                                      std::string_view key);

// The calling window, or kNotWebviewWindow.
std::expected<Window, std::string> calling_window(const CommandRequest& request);

}  // namespace tq::shell
