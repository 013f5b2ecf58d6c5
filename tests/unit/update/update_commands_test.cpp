// The update page commands through the headless channel: their arguments,
// the own-page guard, the progress event as the page receives it, and a
// refused install.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <mutex>

#include "platform/shell/args.h"
#include "src/update/lenient_base64.h"
#include "tests/unit/update/update_app.h"

namespace tq::update {
namespace {

using testing::text_of;
using testing::UpdateApp;

// Sends the update commands as a page would, through a headless window, and reads the JSON
// replies, the page's events and the files in a temporary folder. A call passes argument parsing,
// then the own-page guard, then the update action, and several tests fix that order by giving a
// call two reasons to fail. Error replies are unwrapped from their JSON string before they are
// compared, while byte counts are compared as JSON text. Each test builds its own app.
constexpr char kBegin[] = "tamvo_update_begin";
constexpr char kChunk[] = "tamvo_update_chunk";
constexpr char kInstall[] = "tamvo_update_install";

// Builds only the fixed start of an argument error. The reason after it depends on the value, so
// most rows compare just this start.
std::string invalid(std::string_view key, std::string_view command) {
  return fmt::format("invalid args `{}` for command `{}`: ", key, command);
}

TEST(UpdateCommands, ArgumentsAreTakenByTheTable) {
  struct Case {
    const char* command;
    const char* args;
    std::string error_start;  // empty: the call succeeds
  };
  // A missing or null total is accepted, but a negative, fractional or quoted one fails the call.
  // The longest number is the largest unsigned 64-bit value, so a total must not pass through a
  // signed type on its way in.
  const std::vector<Case> cases = {
      {kBegin, "{}",
       invalid("filename", kBegin) + "command tamvo_update_begin missing required key filename"},
      {kBegin, R"({"filename":7})", invalid("filename", kBegin)},
      {kBegin, R"({"filename":"a.deb","total":-1})", invalid("total", kBegin)},
      {kBegin, R"({"filename":"a.deb","total":1.5})", invalid("total", kBegin)},
      {kBegin, R"({"filename":"a.deb","total":"3"})", invalid("total", kBegin)},
      {kBegin, R"({"filename":"a.deb","total":null})", ""},
      {kBegin, R"({"filename":"a.deb"})", ""},
      {kBegin, R"({"filename":"a.deb","total":18446744073709551615})", ""},
      {kChunk, "{}",
       invalid("data", kChunk) + "command tamvo_update_chunk missing required key data"},
      {kChunk, R"({"data":null})", invalid("data", kChunk)},
      {kChunk, R"({"data":["QUJD"]})", invalid("data", kChunk)},
  };
  // One app serves all the rows, so each begin that succeeds replaces the download of the one
  // before.
  UpdateApp app;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const auto reply = app.call(c.command, c.args);
    if (c.error_start.empty()) {
      EXPECT_TRUE(reply.ok) << reply.json;
    } else {
      EXPECT_FALSE(reply.ok);
      EXPECT_TRUE(text_of(reply).starts_with(c.error_start)) << text_of(reply);
    }
  }
}

TEST(UpdateCommands, ByteBodyIsAnArgumentError) {
  UpdateApp app;
  // The same four characters are good data inside JSON, but a raw byte body has no key to take
  // them from.
  const auto reply = app.app().page().call_bytes("main", testing::kOwnPage, kChunk, "QUJD").get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply),
            shell::invalid_args_text("data", kChunk, shell::bytes_payload_reason(kChunk, "data")));
}

TEST(UpdateCommands, OnlyTheOwnPageMayCall) {
  UpdateApp app;
  // Admitted by the access table, but not the own page: another label, or
  // the main window showing another site.
  app.open("tamvo-battle-1", testing::kOwnPage);
  struct Case {
    const char* window;
    const char* command;
    const char* args;
  };
  // The address is the own page, so the label alone decides here. Chunk and install have no
  // download open, yet they answer kNotOwnPage and not kNoDownload, which puts the guard before
  // the slot.
  for (const Case& c : {Case{"tamvo-battle-1", kBegin, R"({"filename":"a.deb"})"},
                        Case{"tamvo-battle-1", kChunk, R"({"data":"QUJD"})"},
                        Case{"tamvo-battle-1", kInstall, "{}"}}) {
    SCOPED_TRACE(std::string(c.window) + " " + c.command);
    const auto reply = app.call(c.command, c.args, c.window);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(text_of(reply), kNotOwnPage);
  }
  // The refused begin did not even create the folder.
  EXPECT_FALSE(std::filesystem::exists(app.folder()));

  // Arguments come before the guard.
  const auto reply = app.call(kBegin, "{}", "tamvo-battle-1");
  EXPECT_TRUE(text_of(reply).starts_with(invalid("filename", kBegin))) << text_of(reply);
}

TEST(UpdateCommands, MainWindowOnAnotherSiteIsNotTheOwnPage) {
  UpdateApp app;
  // The own host is only the beginning of this one, so a guard that compared leading text would
  // let it through.
  ASSERT_TRUE(app.app().shell().window("main")->navigate("https://app.tamvo.example.evil/"));
  app.app().page().run_on_loop([] {});
  // The helper still passes kOwnPage with the call, so the refusal has to come from where the
  // window is now.
  const auto reply = app.call(kBegin, R"({"filename":"a.deb"})");
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(text_of(reply), kNotOwnPage);
}

TEST(UpdateCommands, ProgressReachesPagesAsWrittenAndNativeListenersAsValues) {
  UpdateApp app;
  ASSERT_TRUE(
      app.call("plugin:event|listen", R"({"event":"tamvo://update-progress","handler":2})").ok);
  // The listener may run on another thread than the test, so both sides take this lock around the
  // list.
  std::mutex mutex;
  std::vector<json::Value> native;
  app.app().shell().listen("tamvo://update-progress", [&](const json::Value& payload) {
    std::lock_guard lock(mutex);
    native.push_back(payload);
  });

  const auto begun = app.call(kBegin, R"({"filename":"Tool.AppImage","total":5})");
  ASSERT_TRUE(begun.ok) << begun.json;
  EXPECT_EQ(text_of(begun), (app.folder() / "Tool.AppImage").native());
  EXPECT_EQ(app.call(kChunk, R"({"data":"QUJD"})").json, "3");
  // The JSON escape becomes a line break inside the base64 text and is skipped. REU= gives the 2
  // bytes DE, so the count goes from 3 to 5.
  EXPECT_EQ(app.call(kChunk, R"({"data":"RE\nU="})").json, "5");

  const auto events = app.page_events();
  ASSERT_EQ(events.size(), 2u);
  // The page's event is compared as text, which fixes the order of the keys as well; 3 of 5 is 60
  // percent.
  EXPECT_NE(events[0].find(R"("payload":{"received":3,"total":5,"percent":60})"), std::string::npos)
      << events[0];
  EXPECT_NE(events[1].find(R"("payload":{"received":5,"total":5,"percent":100})"),
            std::string::npos)
      << events[1];
  std::lock_guard lock(mutex);
  ASSERT_EQ(native.size(), 2u);
  // The native listener gets a parsed value, so here the key order is not part of the check.
  EXPECT_EQ(native[1], json::Value({{"received", 5}, {"total", 5}, {"percent", 100}}));
}

TEST(UpdateCommands, UntrustedInstallKeepsFileAndSlotAndTheAppRunning) {
  UpdateApp app;
  ASSERT_TRUE(app.call(kBegin, R"({"filename":"Tool.AppImage"})").ok);
  ASSERT_TRUE(app.call(kChunk, R"({"data":"QUJD"})").ok);

  // The app is given no verifier by the test, so the three bytes ABC meet the one the command uses
  // and are refused.
  const auto refused = app.call(kInstall);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(text_of(refused), kNotTrusted);
  const auto file = app.folder() / "Tool.AppImage";
  EXPECT_EQ(std::filesystem::file_size(file), 3u);
  // Never made executable, never started; the download goes on.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  // QQ is one byte, and 3 plus 1 gives 4: the slot kept its count and the application still
  // answers.
  EXPECT_EQ(app.call(kChunk, R"({"data":"QQ"})").json, "4");
}

TEST(UpdateCommands, ChunkAndInstallBeforeBegin) {
  UpdateApp app;
  // No begin has run in this app, so the slot is empty and good data has nowhere to go.
  EXPECT_EQ(text_of(app.call(kChunk, R"({"data":"QUJD"})")), kNoDownload);
  EXPECT_EQ(text_of(app.call(kInstall)), kNoDownload);
  // The decoder runs before the slot is looked at.
  EXPECT_EQ(text_of(app.call(kChunk, R"({"data":"QU-D"})")), kBadBase64);
}

}  // namespace
}  // namespace tq::update
