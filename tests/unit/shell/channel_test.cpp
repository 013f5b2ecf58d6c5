/*
 * Sends page calls through the headless shell and checks who may call what, what the handler
 * receives and what comes back. A call first passes the check of window label, page address and
 * command name, then reaches the handler, whose answer resolves the future the test waits on. The
 * fixture builds two windows on the same page, so only their labels tell them apart. The closing
 * tests skip the channel and give hand-built requests to the argument helpers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <fmt/format.h>

#include "platform/shell/args.h"
#include "shell_fixture.h"

namespace tq::shell::testing {
namespace {

using headless::Reply;

// A name must be listed here to get past the access check, even if nothing serves it: "unserved"
// is listed so that a test can tell "not found" from "not allowed".
const std::vector<std::string> kCommands = {"echo",
                                            "twice",
                                            "silent",
                                            "to_task",
                                            "unserved",
                                            "plugin:window|title",
                                            "plugin:event|listen",
                                            "plugin:event|unlisten",
                                            "plugin:event|emit",
                                            "plugin:event|emit_to"};

// Serves "echo" (replies with what it got), "twice" (replies two times),
// "silent" (claims the call but never replies), "to_task" (replies from a
// worker after the request moved); everything else is not served.
bool handler(CommandRequest& request) {
  if (request.command == "echo") {
    json::Value got = {{"window", request.window ? request.window->label() : ""},
                       {"page", request.page_url},
                       {"local", request.local_content}};
    // The payload holds one kind of body at a time, so the reply carries "args" or "bytes", never
    // both.
    if (const auto* args = std::get_if<json::Value>(&request.args)) got["args"] = *args;
    if (const auto* bytes = std::get_if<Bytes>(&request.args)) got["bytes"] = bytes->size();
    request.reply(got);
    return true;
  }
  // Three answers to one call: the caller must see the first and nothing of the other two.
  if (request.command == "twice") {
    request.reply("first");
    request.reply("second");
    request.reject("third");
    return true;
  }
  // Returning true claims the call, so this ends as a missing reply and not as an unknown command.
  if (request.command == "silent") return true;
  if (request.command == "to_task") {
    // The shell is copied out first because the next line moves the whole request, its shell
    // included, into the task.
    Shell shell = request.shell;
    shell.run_task([request = std::move(request)]() mutable { request.reply(42); });
    return true;
  }
  return false;
}

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() : app_(test_context(kCommands), handler) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(app_.shell().build_window(window_at("main", kOwnPage)));
    EXPECT_TRUE(app_.shell().build_window(window_at("tamvo-game", kOwnPage)));
  }
  // Blocks until the call is answered, so these tests also rely on the channel answering calls the
  // handler leaves open.
  Reply call(std::string window, std::string url, std::string command, std::string args = "{}") {
    return app_.page()
        .call(std::move(window), std::move(url), std::move(command), std::move(args))
        .get();
  }
  HeadlessApp app_;
};

TEST_F(ChannelTest, AdmittedCallReachesTheHandlerWithItsAttribution) {
  Reply reply = call("main", kOwnPage, "echo", R"({"x":[1,"two"]})");
  ASSERT_TRUE(reply.ok) << reply.json;
  auto got = json::Value::parse(reply.json);
  EXPECT_EQ(got["window"], "main");
  EXPECT_EQ(got["page"], kOwnPage);
  // A page on the platform's https origin is admitted but still counts as remote content.
  EXPECT_EQ(got["local"], false);
  EXPECT_EQ(got["args"], json::Value::parse(R"({"x":[1,"two"]})"));
}

TEST_F(ChannelTest, ByteBodyArrivesAsBytes) {
  std::string body = "\x00\x01\x7f\x80\xff";
  body.resize(5);
  Reply reply = app_.page().call_bytes("main", kOwnPage, "echo", body).get();
  ASSERT_TRUE(reply.ok) << reply.json;
  // The "bytes" key is written only for a byte payload, so its presence shows that the body did
  // not arrive as JSON.
  EXPECT_EQ(json::Value::parse(reply.json)["bytes"], 5);
}

TEST_F(ChannelTest, LocalContentIsCheckedAsLocal) {
  // The tq scheme marks content served by the program itself, and the handler sees that in the
  // request's local flag.
  Reply reply = call("main", "tq://localhost/index.html", "echo");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(json::Value::parse(reply.json)["local"], true);
}

TEST_F(ChannelTest, RefusalsByLabelOriginAndName) {
  // Apart from the last two rows, the command is one that "main" may call from its own page, so
  // the label or address alone causes the refusal. The look-alike host begins with the real one,
  // so comparing prefixes would admit it.
  struct Case {
    const char* window;
    const char* url;
    const char* command;
  } cases[] = {
      {"tamvo-game", kOwnPage, "echo"},                     // label admitted nowhere
      {"main", "http://app.tamvo.example/", "echo"},        // not https
      {"main", "https://other.example/", "echo"},           // another host
      {"main", "https://app.tamvo.example.evil/", "echo"},  // look-alike host
      {"main", "about:blank", "echo"},                      // opaque page
      {"main", "not a url", "echo"},
      {"main", kOwnPage, "Echo"},                     // names are exact
      {"main", kOwnPage, "plugin:window|set_title"},  // not in the table
  };
  for (const Case& c : cases) {
    Reply reply = call(c.window, c.url, c.command);
    EXPECT_FALSE(reply.ok) << c.window << " " << c.url;
    // The text is the same for each reason and names only the command. Replies are JSON, so the
    // expected text is dumped as a JSON string, quotes included.
    EXPECT_EQ(reply.json,
              json::Value(fmt::format("Command {} not allowed by ACL", c.command)).dump())
        << c.window << " " << c.url << " " << c.command;
  }
}

TEST_F(ChannelTest, AdmittedButUnservedNamesAreNotFound) {
  // Both names pass the access check and then meet a handler that returns false, which gives a
  // different text from a refusal.
  for (const char* command : {"unserved", "plugin:window|title"}) {
    Reply reply = call("main", kOwnPage, command);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, json::Value(fmt::format("Command {} not found", command)).dump());
  }
}

TEST_F(ChannelTest, ExactlyOneReplyPerCall) {
  Reply twice = call("main", kOwnPage, "twice");
  EXPECT_TRUE(twice.ok);
  EXPECT_EQ(twice.json, R"("first")");

  // The handler drops the request without answering, and the caller gets the fixed no-reply text
  // as an error instead of waiting forever.
  Reply silent = call("main", kOwnPage, "silent");
  EXPECT_FALSE(silent.ok);
  EXPECT_EQ(silent.json, json::Value(std::string(Responder::kNoReplyText)).dump());

  // Moving the request into a task keeps the call open, so the late answer still arrives.
  Reply task = call("main", kOwnPage, "to_task");
  EXPECT_TRUE(task.ok);
  EXPECT_EQ(task.json, "42");
}

TEST_F(ChannelTest, MalformedCallsAreAnswered) {
  // In turn: empty text, not an object, no command, a command that is not a string, and a byte
  // string holding U+0100, which is 256 and too large for a byte.
  for (const char* message :
       {"", "[]", R"({"args":{}})", R"({"cmd":1})", R"({"cmd":"echo","bytes":"\u0100"})"}) {
    Reply reply = app_.page().call_raw("main", kOwnPage, message).get();
    EXPECT_FALSE(reply.ok) << message;
  }
}

// ---- Argument helpers -------------------------------------------------------

CommandRequest request_with(Payload args, std::optional<Window> window = std::nullopt) {
  // Built without a running shell or a caller to answer, so it suits only helpers that read the
  // arguments, the command name or the window.
  return CommandRequest{.command = "cmd",
                        .args = std::move(args),
                        .window = std::move(window),
                        .webview_label = "main",
                        .page_url = "",
                        .local_content = false,
                        .shell = Shell(nullptr),
                        .responder = Responder()};
}

TEST(ArgsTest, RequiredAndOptionalLookups) {
  auto request =
      request_with(json::Value::parse(R"({"s":"text","n":-2.5,"u":7,"z":null,"neg":-1})"));
  EXPECT_EQ(required_string(request, "s"), "text");
  EXPECT_EQ(required_f64(request, "n"), -2.5);
  EXPECT_EQ(required_u64(request, "u"), 7u);
  // Two layers: value() unwraps a successful lookup, and the empty optional inside says that the
  // key was null. An absent key gives the same result.
  EXPECT_EQ(optional_f64(request, "z").value(), std::nullopt);
  EXPECT_EQ(optional_string(request, "absent").value(), std::nullopt);

  EXPECT_EQ(required_string(request, "absent").error(),
            "invalid args `absent` for command `cmd`: command cmd missing required key absent");
  EXPECT_EQ(required_string(request, "u").error(),
            "invalid args `u` for command `cmd`: invalid type: integer `7`, expected a string");
  // Optional forgives an absent or null value only; one of the wrong type is still an error.
  EXPECT_EQ(optional_u64(request, "neg").error(),
            "invalid args `neg` for command `cmd`: invalid type: integer `-1`, expected u64");
  EXPECT_EQ(
      optional_u64(request, "n").error(),
      "invalid args `n` for command `cmd`: invalid type: floating point `-2.5`, expected u64");
}

TEST(ArgsTest, ByteBodyAndMissingWindow) {
  // A byte body has no keys to search, so even an optional lookup fails. The window argument is
  // left out, which makes calling_window fail as well.
  auto request = request_with(Bytes{1, 2, 3});
  EXPECT_EQ(optional_string(request, "url").error(),
            "invalid args `url` for command `cmd`: command cmd expected a value for key url but "
            "the IPC call used a bytes payload");
  EXPECT_EQ(calling_window(request).error(), "current webview is not a WebviewWindow");
}

}  // namespace
}  // namespace tq::shell::testing
