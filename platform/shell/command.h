// A page's command call as the product's handler receives it, and the one
// reply it gets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "platform/shell/shell.h"
#include "platform/shell/window.h"

namespace tq::shell {

// A raw byte body, sent when the page passes an ArrayBuffer or a typed array.
using Bytes = std::vector<std::uint8_t>;

// The call's arguments: a JSON value (usually an object) or a raw byte body.
using Payload = std::variant<json::Value, Bytes>;

// Carries exactly one reply. The first reply or reject wins, later ones are
// ignored; a Responder dropped without replying rejects the call with
// kNoReplyText, so every call is answered exactly once, also when the page
// has gone meanwhile. Thread-safe; cheap to move.
class Responder {
 public:
  using Send = std::function<void(bool ok, const json::Value& value)>;
  static constexpr std::string_view kNoReplyText = "the command ended without a reply";

  Responder() = default;
  explicit Responder(Send send);
  Responder(Responder&& other) noexcept
      : slot_(std::move(other.slot_)), owner_(std::exchange(other.owner_, true)) {}
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void reply(const json::Value& value);
  void reject(const std::string& error_text);
  // True while no reply has been sent for this call.
  bool pending() const;
  // Another handle to the same reply that does not reject when dropped: the
  // channel keeps one to answer a call that the handler did not serve.
  Responder observer() const;

 private:
  struct Slot;
  std::shared_ptr<Slot> slot_;
  bool owner_ = true;
};

// The webview's label is its window's label: each window holds one webview
// that fills it.
struct CommandRequest {
  std::string command;
  Payload args;
  // The calling webview's window; empty when the call did not come from a
  // webview window (the handler then answers kNotWebviewWindow).
  std::optional<Window> window;
  std::string webview_label;
  // The address the calling frame's document reported (a sub-frame's own).
  std::string page_url;
  bool local_content = false;
  Shell shell;
  Responder responder;

  void reply(const json::Value& value) { responder.reply(value); }
  void reject(const std::string& error_text) { responder.reject(error_text); }
};

// Receives every admitted call whose name is not a core command. Answers
// true when it serves the name (it replied, or a task it started will); on
// false the channel answers "Command <name> not found". The handler may move
// the request out (into a task).
using CommandHandler = std::function<bool(CommandRequest& request)>;

}  // namespace tq::shell
