// The production application context on the headless backend, with the
// product's dispatcher (or a test one) as the command handler.
#pragma once

#include <gtest/gtest.h>

#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "src/main/dispatcher.h"
#include "tests/unit/shell/shell_fixture.h"

namespace tq::app::testing {

inline constexpr char kPanelPage[] = "https://app.tamvo.example/app/tessolin?standalone=1";

inline shell::AppContext production_context() {
  auto context = context::build_app_context(context::embedded_assets());
  if (!context) throw std::runtime_error(context.error().message);
  return std::move(*context);
}

class App : public shell::testing::HeadlessApp {
 public:
  explicit App(shell::CommandHandler handler = dispatch_command, shell::SetupStep setup = nullptr)
      : HeadlessApp(production_context(), std::move(handler), std::move(setup)) {}

  // A window showing `url`, built from a test thread.
  void open(std::string label, std::string url, bool visible = true) {
    auto options = shell::testing::window_at(std::move(label), std::move(url));
    options.visible = visible;
    ASSERT_TRUE(shell().build_window(std::move(options)));
  }

  // Calls from the top frame of `label`, whose document reports `frame_url`.
  shell::headless::Reply call(const std::string& label, const std::string& frame_url,
                              const std::string& command, const std::string& args = "{}") {
    return page().call(label, frame_url, command, args).get();
  }
};

// The reply's error text: the JSON string unquoted.
inline std::string error_text(const shell::headless::Reply& reply) {
  auto value = json::parse_strict(reply.json);
  return value && value->is_string() ? value->get<std::string>() : reply.json;
}

}  // namespace tq::app::testing
