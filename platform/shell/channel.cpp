/*
 * Takes one raw call from a page through decoding, the access check and dispatch. handle_call
 * drives it: decode reads the message, admit asks check_access, then event commands are served
 * here and application commands go to the core's handler. The labels used for access come from the
 * backend's side of the call, not from the decoded message. Event listeners are kept in the
 * window's record, where later calls find them again.
 */
#include "platform/shell/channel.h"

#include <fmt/format.h>

#include "platform/shell/access_check.h"
#include "platform/shell/args.h"
#include "platform/shell/local_content.h"
#include "platform/shell/message_json.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_core.h"
#include "platform/url/url.h"

namespace tq::shell {

std::string not_found_text(std::string_view command) {
  return fmt::format("Command {} not found", command);
}

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";
// Begins with kPluginPrefix too, so handle_call has to pick out event commands before it turns
// away the remaining plugin names.
constexpr std::string_view kEventPlugin = "plugin:event|";

Responder responder_for(std::function<void(bool, std::string)> reply) {
  return Responder([reply = std::move(reply)](bool ok, const json::Value& value) {
    reply(ok, json::dump_compact(value));
  });
}

// Code points U+0000..U+00FF back to the bytes the page sent.
std::optional<Bytes> bytes_from_binary_text(const std::string& text) {
  Bytes bytes;
  // The text is never shorter than the bytes it stands for, so one reservation is enough.
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      bytes.push_back(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[++i]);
      // U+0080 to U+00FF take two UTF-8 bytes led by C2 or C3. For C3 A9, the lead gives 3 << 6 =
      // C0 and the second byte gives 29, together the byte E9.
      bytes.push_back(static_cast<std::uint8_t>(((c & 0x03) << 6) | (next & 0x3F)));
    } else {
      // Another lead byte means a code point that does not fit in one byte, or a sequence cut
      // short; the whole body is refused, not just this character.
      return std::nullopt;
    }
  }
  return bytes;
}

struct DecodedCall {
  std::string command;
  Payload args;
};

std::optional<DecodedCall> decode(const std::string& message) {
  auto parsed = parse_message_json(message);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto cmd = parsed->find("cmd");
  if (cmd == parsed->end() || !cmd->is_string()) return std::nullopt;
  // Arguments start as an empty object, so a call with neither "bytes" nor "args" later fails with
  // a missing key and not with a type error.
  DecodedCall call{cmd->get<std::string>(), json::Value::object()};
  // When a message has both fields, "bytes" wins and "args" is ignored.
  if (auto bytes = parsed->find("bytes"); bytes != parsed->end()) {
    if (!bytes->is_string()) return std::nullopt;
    auto body = bytes_from_binary_text(bytes->get_ref<const std::string&>());
    if (!body) return std::nullopt;
    call.args = std::move(*body);
  } else if (auto args = parsed->find("args"); args != parsed->end()) {
    call.args = std::move(*args);
  }
  return call;
}

std::expected<void, std::string> admit(const ShellCore& core, const backend::RawCall& call,
                                       std::string_view command) {
  const AppContext& context = core.context();
  bool core_command = command.starts_with(kPluginPrefix);
  // With the switch off, application commands skip the table altogether, its denied names
  // included; plugin commands are checked either way.
  if (!core_command && !context.check_app_commands) return {};
  // Local addresses are sorted out first and passed on as LocalContent, so remote patterns are not
  // tried on them.
  if (is_local_url(call.frame_url)) {
    return check_access(context.access, command, call.window_label, call.webview_label,
                        PageOrigin{LocalContent{}});
  }
  // An address that does not parse cannot be held against a pattern, so it is refused with the
  // same wording that check_access uses.
  auto url = weburl::parse(call.frame_url);
  if (!url) return std::unexpected(fmt::format("Command {} not allowed by ACL", command));
  // The reference is to the local `url`, which lives until the check has returned.
  return check_access(context.access, command, call.window_label, call.webview_label,
                      PageOrigin{std::cref(*url)});
}

// The event plugin: listeners live with the calling window's current
// document; emit goes through the Shell like a native emit.
void serve_event_command(ShellCore& core, std::string_view name, const CommandRequest& request,
                         bool top_frame, Responder& responder) {
  // Null for a byte body. The helpers below then find nothing, and the commands answer with their
  // usual missing-argument texts.
  const auto* args = std::get_if<json::Value>(&request.args);
  auto text_arg = [&](std::string_view key) -> std::optional<std::string> {
    if (args == nullptr || !args->is_object()) return std::nullopt;
    auto it = args->find(key);
    if (it == args->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  // Only a number held as unsigned is an id: -1, 7.5 and the text "7" all count as missing.
  auto id_arg = [&]() -> std::optional<std::uint64_t> {
    if (args == nullptr || !args->is_object()) return std::nullopt;
    auto it = args->find("handler");
    if (it == args->end() || !it->is_number_unsigned()) return std::nullopt;
    return it->get<std::uint64_t>();
  };
  // An event without a payload is sent with null.
  auto payload_arg = [&]() {
    if (args == nullptr || !args->is_object()) return json::Value();
    auto it = args->find("payload");
    return it == args->end() ? json::Value() : *it;
  };
  std::string command(request.command);

  if (name == "listen" || name == "unlisten") {
    auto record = core.find_window(request.webview_label);
    auto id = id_arg();
    auto event = text_arg("event");
    // Both commands need the id, so it is tested before they part. unlisten goes by the id alone
    // and does not look at the event name.
    if (!id) return responder.reject(invalid_args_text("handler", command, "missing handler id"));
    if (name == "unlisten") {
      // Erasing an id that is not registered does nothing, so a repeated unlisten still succeeds,
      // as does one whose window has no record.
      if (record) record->page_listeners.erase(*id);
      return responder.reply(nullptr);
    }
    if (!event || !is_valid_event_name(*event)) {
      return responder.reject(invalid_args_text("event", command, "invalid event name"));
    }
    // Events are handed to the top frame's page half, so a handler in a sub-frame would not be
    // reached.
    if (!top_frame) return responder.reject("event listeners are only served to the top frame");
    // Listening again under the same id replaces the event it stood for. Without a record nothing
    // is stored, yet the id is still returned.
    if (record) record->page_listeners[*id] = *event;
    return responder.reply(*id);
  }
  if (name == "emit" || name == "emit_to") {
    auto event = text_arg("event");
    if (!event || !is_valid_event_name(*event)) {
      return responder.reject(invalid_args_text("event", command, "invalid event name"));
    }
    // Stays empty for emit. emit_to insists on a target, since passing none on would turn it into
    // a plain emit.
    std::optional<std::string> target;
    if (name == "emit_to") {
      target = text_arg("target");
      if (!target) return responder.reject(invalid_args_text("target", command, "missing target"));
    }
    core.emit(*event, payload_arg(), target);
    return responder.reply(nullptr);
  }
  // Reports the full command, because `name` has lost its "plugin:event|" prefix.
  responder.reject(not_found_text(request.command));
}

}  // namespace

void handle_call(ShellCore& core, backend::RawCall call) {
  // Made before anything can fail, so that each early return below can answer the page. call.reply
  // has been moved from and is not used again.
  Responder responder = responder_for(std::move(call.reply));
  auto decoded = decode(call.message);
  if (!decoded) return responder.reject("malformed command call");

  // Comes before dispatch, so a checked name that the table does not list gets the access refusal,
  // not the "not found" text.
  if (auto admitted = admit(core, call, decoded->command); !admitted) {
    return responder.reject(admitted.error());
  }

  // May be empty when no window carries the label. The call still goes on, and a handler that
  // needs the window learns of it through calling_window.
  auto record = core.find_window(call.window_label);
  // Takes the command and arguments out of `decoded`, which is not read after this. The responder
  // is a placeholder until the request is about to go to the application's handler; event commands
  // get the real one as a separate argument.
  CommandRequest request{
      .command = std::move(decoded->command),
      .args = std::move(decoded->args),
      .window =
          record ? std::optional<Window>(Window(core.shared_from_this(), record)) : std::nullopt,
      .webview_label = call.webview_label,
      .page_url = call.frame_url,
      .local_content = is_local_url(call.frame_url),
      .shell = Shell(core.shared_from_this()),
      .responder = Responder(),
  };

  // `name` is a view into request.command, so the request has to stay in place while the event
  // command is served.
  if (std::string_view name = request.command; name.starts_with(kEventPlugin)) {
    name.remove_prefix(kEventPlugin.size());
    return serve_event_command(core, name, request, call.top_frame, responder);
  }
  // The rest of the core commands are the platform facility's queries, which
  // nothing here serves.
  if (request.command.starts_with(kPluginPrefix) || !core.handler()) {
    return responder.reject(not_found_text(request.command));
  }

  // The real responder moves into the request next. The observer and a copy of the name are taken
  // beforehand, so the answer below does not depend on what the handler leaves in the request.
  Responder unserved = responder.observer();
  std::string command = request.command;
  request.responder = std::move(responder);
  // A false result means the handler does not serve this name, and the page is told the command
  // was not found.
  if (!core.handler()(request)) unserved.reject(not_found_text(command));
}

}  // namespace tq::shell
