/*
 * Sends commands from a page in the headless application and checks the replies, so a request
 * passes the access check before it reaches the handler. Some tests wrap dispatch_command in their
 * own handler, to look at a request or to give open_app_window a launcher with another executable.
 * That executable is a script that writes its arguments to a file, which the test waits for and
 * reads. One test also calls dispatch_command directly, to see its answer without the access check
 * in front.
 */
#include "src/main/dispatcher.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "src/main/app_window_command.h"
#include "src/main/gate_commands.h"
#include "tests/support/temp_folder.h"

namespace tq::app {
namespace {

using testing::App;
using testing::error_text;
using testing::kPanelPage;

TEST(Dispatcher, NamesWithoutABodyYetAnswerNotAvailable) {
  App app;
  app.open("main", kPanelPage);
  // These names pass the access check and are known to the dispatcher, so the answer is
  // kNotAvailable and not "not found".
  for (const char* name : {"tamvo_update_begin", "tamvo_update_chunk", "tamvo_update_install"}) {
    const auto reply = app.call("main", kPanelPage, name);
    EXPECT_FALSE(reply.ok) << name;
    EXPECT_EQ(error_text(reply), kNotAvailable) << name;
  }
}

TEST(Dispatcher, OnlyExactNamesAreServed) {
  App app;
  app.open("main", kPanelPage);
  // Admitted by the access table but not served, or not the exact name:
  // the channel's "not found", naming the command as sent.
  for (const char* name : {"qeno_devtools", "qeno_private_window", "qeno_set_options"}) {
    const auto reply = app.call("main", kPanelPage, name);
    EXPECT_EQ(error_text(reply), fmt::format("Command {} not found", name));
  }
  // The access check comes first for names outside the table.
  for (const char* name : {"Tamvo_app_ready", "tamvo_app_ready "}) {
    const auto reply = app.call("main", kPanelPage, name);
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(error_text(reply).find(name), std::string::npos) << error_text(reply);
  }
  // Through the page these names would stop at the access check and say nothing about the
  // dispatcher's own matching. Called directly, it has to return false for a capital letter, a
  // trailing space and a missing last letter alike.
  shell::CommandRequest request{
      "Tamvo_app_ready", json::Value::object(), std::nullopt, "", "", false, app.shell(), {}};
  EXPECT_FALSE(dispatch_command(request));
  request.command = "tamvo_app_ready ";
  EXPECT_FALSE(dispatch_command(request));
  request.command = "tamvo_app_read";
  EXPECT_FALSE(dispatch_command(request));
}

TEST(Dispatcher, TaskNamesAreAnsweredFromTheRuntime) {
  auto handler = [&](shell::CommandRequest& request) {
    // Only the command under test is watched; other names go straight through, so the application
    // behaves as usual.
    if (request.command != "tamvo_window_ctl") return dispatch_command(request);
    // The result is held back so that the responder can be inspected after the dispatcher has
    // returned and before the handler does.
    const bool served = dispatch_command(request);
    // Moved into the task: the caller's request has no responder left.
    EXPECT_FALSE(request.responder.pending());
    return served;
  };
  App app(handler);
  app.open("main", kPanelPage);
  // An unknown op is enough: the command's own error text coming back shows that the task ran and
  // answered through the responder it took over.
  const auto reply = app.call("main", kPanelPage, "tamvo_window_ctl", R"({"op":"x"})");
  EXPECT_EQ(error_text(reply), "tamvo_window_ctl: unknown op");
}

TEST(GateAndReady, ServeOnlyTheOwnPage) {
  App app;
  // Opened hidden, so that tamvo_gate_show has a visible effect to check.
  app.open("main", kPanelPage, /*visible=*/false);
  app.open("private-1", kPanelPage);
  app.open("tamvo-battle-1", "https://qeno.tamvo.example/x");

  const auto shown = app.call("main", kPanelPage, "tamvo_gate_show");
  EXPECT_TRUE(shown.ok) << shown.json;
  EXPECT_EQ(shown.json, "null");
  EXPECT_TRUE(app.page().window_state("main")->visible);
  // Showing the window must not give it the focus.
  EXPECT_FALSE(app.page().window_state("main")->focused);

  struct Case {
    const char* label;
    const char* frame;
    const char* command;
    std::string_view error;
  };
  // The first four rows pass the access check and are refused by the command itself. private-1
  // shows the panel page but is not the main window, and tamvo-battle-1 shows another host as
  // well. The last row stops earlier, at the access check, because the calling frame is on a
  // foreign host, so its text is a different one.
  const Case refused[] = {
      {"private-1", kPanelPage, "tamvo_gate_show", kGateNotOwnPage},
      {"private-1", kPanelPage, "tamvo_gate_open", kGateNotOwnPage},
      {"private-1", kPanelPage, "tamvo_app_ready", kReadyNotOwnPage},
      {"tamvo-battle-1", "https://qeno.tamvo.example/x", "tamvo_app_ready", kReadyNotOwnPage},
      {"main", "https://evil.example/", "tamvo_app_ready",
       "Command tamvo_app_ready not allowed by ACL"},
  };
  for (const auto& c : refused) {
    const auto reply = app.call(c.label, c.frame, c.command);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(error_text(reply), c.error) << c.label << " " << c.command;
  }
  EXPECT_EQ(app.call("main", kPanelPage, "tamvo_app_ready").json, "null");
  EXPECT_EQ(app.call("main", kPanelPage, "tamvo_gate_open").json, "null");
}

TEST(GateAndReady, TheOwnPageIsTheWindowsCommittedAddress) {
  App app;
  app.open("main", "https://qeno.tamvo.example/");
  // The frame reports the panel host but the window shows another one.
  const auto reply = app.call("main", kPanelPage, "tamvo_app_ready");
  EXPECT_EQ(error_text(reply), kReadyNotOwnPage);
  // After the commit the same call succeeds, so the address is looked up when the command runs and
  // not remembered from the opening of the window.
  app.page().page_commit("main", kPanelPage);
  EXPECT_TRUE(app.call("main", kPanelPage, "tamvo_app_ready").ok);
}

// A program that writes its arguments, one per line, to `record`.
std::filesystem::path recording_program(const tq::testing::TempFolder& folder) {
  const auto path = folder / "tessolin";
  // The first line written is the number of arguments, which shows whether anything was added or
  // split. The text goes to a temporary name and is then moved: a rename within one folder is
  // atomic, so a reader that waits for the final name does not find half a file. "$0" is the
  // script's own path, which puts the record beside it.
  std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args.tmp\" && mv "
                         "\"$0.args.tmp\" \"$0.args\"\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

std::string wait_for_file(const std::filesystem::path& path) {
  // At most 500 waits of 10 ms, about five seconds. If the file does not appear, the stream fails
  // to open and the result is empty, so the caller's comparison fails instead of hanging.
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OpenAppWindow, StartsTheProgramWithTheSerialisedAddress) {
  tq::testing::TempFolder folder;
  const auto program = recording_program(folder);
  InstanceLauncher launcher = system_instance_launcher();
  // Only the lookup of the executable is replaced; the rest of the system launcher stays, so a
  // real process is started. The lambda holds `program` by reference, and the handler below holds
  // `launcher` the same way. Both are declared before `app` and so outlive it.
  launcher.executable = [&] { return std::expected<std::filesystem::path, std::string>(program); };
  App app([&](shell::CommandRequest& request) {
    if (request.command != "tamvo_open_app_window") return dispatch_command(request);
    open_app_window(request, launcher);
    return true;
  });
  app.open("main", kPanelPage);

  // Parsing lowers the host to app.tamvo.example, while port 8443 and the malformed escape %zz
  // stay as written. The port differs from the panel page's and is still accepted.
  const auto reply = app.call("main", kPanelPage, "tamvo_open_app_window",
                              R"({"url":"https://APP.tamvo.example:8443/app/x?a=1&b=%zz#f"})");
  EXPECT_TRUE(reply.ok) << reply.json;
  // The leading 1 is the argument count: the address arrives as a single argument, with its
  // ampersand and fragment intact.
  EXPECT_EQ(wait_for_file(folder / "tessolin.args"),
            "1\nhttps://app.tamvo.example:8443/app/x?a=1&b=%zz#f\n");
}

TEST(OpenAppWindow, RefusesOtherAddressesAndBadArguments) {
  tq::testing::TempFolder folder;
  const auto program = recording_program(folder);
  InstanceLauncher launcher = system_instance_launcher();
  launcher.executable = [&] { return std::expected<std::filesystem::path, std::string>(program); };
  App app([&](shell::CommandRequest& request) {
    if (request.command != "tamvo_open_app_window") return dispatch_command(request);
    open_app_window(request, launcher);
    return true;
  });
  app.open("main", kPanelPage);
  struct Case {
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {R"({"url":"http://app.tamvo.example/app"})", "foreign host refused"},
      {R"({"url":"https://qeno.tamvo.example/"})", "foreign host refused"},
      {R"({"url":"https://x.app.tamvo.example/"})", "foreign host refused"},
      {R"({"url":"tq:app.tamvo.example"})", "foreign host refused"},
      {R"({"url":"not a url"})", "bad address"},
      {R"({"url":"https://"})", "bad address"},
      {"{}",
       "invalid args `url` for command `tamvo_open_app_window`: command tamvo_open_app_window "
       "missing required key url"},
      {R"({"url":null})",
       "invalid args `url` for command `tamvo_open_app_window`: command tamvo_open_app_window "
       "missing required key url"},
      {R"({"url":7})",
       "invalid args `url` for command `tamvo_open_app_window`: invalid type: integer `7`, "
       "expected a string"},
  };
  for (const auto& c : cases) {
    const auto reply = app.call("main", kPanelPage, "tamvo_open_app_window", c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(error_text(reply), c.error) << c.args;
  }
  // A byte payload has no keys, so it is refused before its content matters.
  const auto bytes =
      app.page().call_bytes("main", kPanelPage, "tamvo_open_app_window", "https://x").get();
  EXPECT_EQ(error_text(bytes),
            "invalid args `url` for command `tamvo_open_app_window`: command "
            "tamvo_open_app_window expected a value for key url but the IPC call used a bytes "
            "payload");
  EXPECT_FALSE(std::filesystem::exists(folder / "tessolin.args"));
}

TEST(OpenAppWindow, ReportsAFailedStartByItsText) {
  tq::testing::TempFolder folder;
  InstanceLauncher launcher = system_instance_launcher();
  launcher.executable = [&] {
    // Nothing creates this file in the fresh folder, so the start fails and the system's text for
    // that error becomes the reply.
    return std::expected<std::filesystem::path, std::string>(folder / "missing");
  };
  App app([&](shell::CommandRequest& request) {
    open_app_window(request, launcher);
    return true;
  });
  app.open("main", kPanelPage);
  const auto reply = app.call("main", kPanelPage, "tamvo_open_app_window",
                              R"({"url":"https://app.tamvo.example/"})");
  EXPECT_EQ(error_text(reply), "No such file or directory");
}

}  // namespace
}  // namespace tq::app
