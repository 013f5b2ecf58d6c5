/*
 * Follows events between native code and the pages of two headless windows. Pages register
 * numbered handlers through the event commands, then either side emits, and the tests read the
 * JSON texts delivered to each window. Deliveries run on the page loop, so that loop must be
 * flushed before the texts are read. Native listeners are plain callbacks, which the tests watch
 * through a captured variable.
 */
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace tq::shell::testing {
namespace {

using headless::Reply;

const std::vector<std::string> kEventCommands = {"plugin:event|listen", "plugin:event|unlisten",
                                                 "plugin:event|emit", "plugin:event|emit_to"};

class EventsTest : public ::testing::Test {
 protected:
  // No command handler is given, so the event commands that succeed here are served by the shell
  // itself.
  EventsTest() : app_(test_context(kEventCommands), nullptr) {
    for (const char* label : {"main", "tamvo-battle-1"}) {
      EXPECT_TRUE(app_.shell().build_window(window_at(label, kOwnPage)));
    }
  }
  Reply page_call(const std::string& window, const std::string& command, const std::string& args,
                  bool top = true) {
    // Waits for the answer, so a listener is registered before the test goes on to emit.
    return app_.page().call(window, kOwnPage, "plugin:event|" + command, args, top).get();
  }
  std::vector<json::Value> events_of(const std::string& window) {
    std::vector<json::Value> events;
    app_.page().run_on_loop([] {});  // deliveries posted before this have run
    // Reading does not clear the list: later counts in a test include earlier deliveries.
    auto state = app_.page().window_state(window);
    for (const std::string& text : state->events) {
      events.push_back(json::Value::parse(text));
    }
    return events;
  }
  HeadlessApp app_;
};

TEST_F(EventsTest, NativeEmitReachesTheListenersOfEveryWebview) {
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"tamvo://update-progress","handler":3})").ok);
  ASSERT_TRUE(
      page_call("tamvo-battle-1", "listen", R"({"event":"tamvo://update-progress","handler":1})")
          .ok);
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"other","handler":4})").ok);

  ASSERT_TRUE(app_.shell().emit("tamvo://update-progress", {{"received", 5}}));

  auto main_events = events_of("main");
  ASSERT_EQ(main_events.size(), 1u);
  EXPECT_EQ(main_events[0]["event"], "tamvo://update-progress");
  EXPECT_EQ(main_events[0]["payload"], json::Value({{"received", 5}}));
  // A window gets one delivery naming the handlers to run; handler 4 listens to another event and
  // is left out.
  EXPECT_EQ(main_events[0]["ids"], json::Value::array({3}));
  EXPECT_EQ(events_of("tamvo-battle-1").size(), 1u);
}

TEST_F(EventsTest, EmitJsonHandsPagesThePayloadAsWritten) {
  // The listener holds a reference to this local and is not removed, so "ping" must be emitted
  // only while the test body runs.
  json::Value seen;
  app_.shell().listen("ping", [&seen](const json::Value& payload) { seen = payload; });
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"ping","handler":1})").ok);

  ASSERT_TRUE(app_.shell().emit_json("ping", R"({"b":1,"a":[2]})"));
  // The native side gets a parsed value, where key order does not matter; the page text below must
  // keep "b" before "a".
  EXPECT_EQ(seen, json::Value({{"a", {2}}, {"b", 1}}));
  // The raw texts are read here because events_of parses them, which would hide the original key
  // order. The empty call still has to flush the loop first.
  app_.page().run_on_loop([] {});
  const auto texts = app_.page().window_state("main")->events;
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], R"({"event":"ping","payload":{"b":1,"a":[2]},"ids":[1]})");

  // An unclosed object, two values in one text and an event name with a space are refused, and the
  // unchanged count shows that none was delivered.
  EXPECT_FALSE(app_.shell().emit_json("ping", R"({"b":1)"));
  EXPECT_FALSE(app_.shell().emit_json("ping", "1 2"));
  EXPECT_FALSE(app_.shell().emit_json("bad name", "1"));
  EXPECT_EQ(events_of("main").size(), 1u);
}

TEST_F(EventsTest, PageEmitReachesNativeListenersAndEmitToOnlyItsTarget) {
  json::Value seen;
  app_.shell().listen("ping", [&seen](const json::Value& payload) { seen = payload; });
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"ping","handler":1})").ok);
  ASSERT_TRUE(page_call("tamvo-battle-1", "listen", R"({"event":"ping","handler":1})").ok);

  ASSERT_TRUE(page_call("main", "emit", R"({"event":"ping","payload":[1]})").ok);
  EXPECT_EQ(seen, json::Value::array({1}));
  // A page's emit goes to the other window as well as to native code; the later count for "main"
  // shows that the sender hears itself too.
  EXPECT_EQ(events_of("tamvo-battle-1").size(), 1u);

  ASSERT_TRUE(
      page_call("main", "emit_to", R"({"target":"tamvo-battle-1","event":"ping","payload":2})").ok);
  // Two in total: the earlier emit and this targeted one, while "main" stays at one.
  EXPECT_EQ(events_of("tamvo-battle-1").size(), 2u);
  EXPECT_EQ(events_of("main").size(), 1u);
  EXPECT_EQ(seen, json::Value::array({1}));  // emit_to skips native listeners
}

TEST_F(EventsTest, ListenersEndWithUnlistenAndWithTheDocument) {
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"a","handler":1})").ok);
  ASSERT_TRUE(page_call("main", "listen", R"({"event":"a","handler":2})").ok);
  ASSERT_TRUE(page_call("main", "unlisten", R"({"handler":1})").ok);
  ASSERT_TRUE(app_.shell().emit("a", nullptr));
  ASSERT_EQ(events_of("main").size(), 1u);
  // Unlisten removes only the handler it names, so the single delivery lists handler 2 alone.
  EXPECT_EQ(events_of("main")[0]["ids"], json::Value::array({2}));

  // Committing a new document ends the old one's listeners, so handler 2 gets nothing from the
  // next emit and the count stays at one.
  app_.page().page_commit("main", "https://app.tamvo.example/next");
  ASSERT_TRUE(app_.shell().emit("a", nullptr));
  EXPECT_EQ(events_of("main").size(), 1u);
}

TEST_F(EventsTest, BadEventCallsAreRefused) {
  EXPECT_FALSE(page_call("main", "listen", R"({"event":"bad name","handler":1})").ok);
  EXPECT_FALSE(page_call("main", "listen", R"({"event":"a"})").ok);
  EXPECT_FALSE(page_call("main", "emit", R"({"event":""})").ok);
  // The arguments are valid and the same form succeeds elsewhere, so only the false top flag
  // causes this refusal.
  EXPECT_FALSE(page_call("main", "listen", R"({"event":"a","handler":1})", /*top=*/false).ok);
  EXPECT_FALSE(app_.shell().emit("a b", nullptr));
  // Colons, slashes and hyphens are allowed in an event name; a space is not, and neither is an
  // empty name.
  EXPECT_TRUE(app_.shell().emit("tamvo://update-progress", nullptr));
}

}  // namespace
}  // namespace tq::shell::testing
