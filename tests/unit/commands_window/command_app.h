// A headless application built with the product's own context (its access
// table decides which windows may call what) and a small dispatcher that
// runs the window commands as tasks and the speech commands inline, as the
// product's dispatcher does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "platform/json/json.h"
#include "tests/unit/commands_window/test_dispatch.h"
#include "tests/unit/shell/shell_fixture.h"

namespace tq::app::testing {

inline constexpr char kPanelPage[] = "https://app.tamvo.example/app/tessolin?standalone=1";

inline shell::AppContext product_context() {
  auto context = context::build_app_context(context::embedded_assets());
  if (!context) throw std::runtime_error(context.error().message);
  return std::move(*context);
}

class CommandApp : public shell::testing::HeadlessApp {
 public:
  CommandApp() : HeadlessApp(product_context(), test_dispatch) {}

  shell::Window open(const std::string& label, const std::string& url = kPanelPage,
                     bool visible = true) {
    auto options = shell::testing::window_at(label, url);
    options.visible = visible;
    auto window = shell().build_window(options);
    if (!window) throw std::runtime_error(window.error().text);
    return *window;
  }

  // A call from the top frame of `label`'s page; gives the reply as JSON
  // text (an error as a JSON string).
  shell::headless::Reply call(const std::string& label, const std::string& command,
                              const json::Value& args = json::Value::object()) {
    auto url = page().window_state(label);
    return page().call(label, url ? url->url : kPanelPage, command, json::dump_compact(args)).get();
  }

  shell::headless::WindowState state(const std::string& label) {
    return page().window_state(label).value_or(shell::headless::WindowState{});
  }
};

// A body called directly, as the dispatcher's task would, with a request of
// our own whose replies are recorded.
struct DirectCall {
  shell::CommandRequest request;
  std::vector<std::pair<bool, std::string>> replies;

  DirectCall(shell::Shell shell, std::optional<shell::Window> window, std::string command,
             json::Value args)
      : request{.command = std::move(command),
                .args = std::move(args),
                .window = std::move(window),
                .webview_label = {},
                .page_url = kPanelPage,
                .local_content = false,
                .shell = std::move(shell),
                .responder = {}} {
    request.responder = shell::Responder([this](bool ok, const json::Value& value) {
      replies.emplace_back(ok, json::dump_compact(value));
    });
  }
  DirectCall(const DirectCall&) = delete;
  DirectCall& operator=(const DirectCall&) = delete;
};

inline shell::headless::Reply ok_null() {
  return {true, "null"};
}
inline shell::headless::Reply rejected(std::string_view text) {
  return {false, json::dump_compact(json::Value(std::string(text)))};
}

}  // namespace tq::app::testing

namespace tq::shell::headless {
inline bool operator==(const Reply& a, const Reply& b) {
  return a.ok == b.ok && a.json == b.json;
}
inline void PrintTo(const Reply& reply, std::ostream* out) {
  *out << (reply.ok ? "ok " : "error ") << reply.json;
}
}  // namespace tq::shell::headless
