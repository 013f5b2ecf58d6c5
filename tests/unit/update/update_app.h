// A headless application whose small test dispatcher serves the three
// update commands, with its own temporary folder as TMPDIR and the main
// window on the application's own page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/update/update_commands.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/shell/shell_fixture.h"

namespace tq::update::testing {

inline constexpr char kOwnPage[] = "https://app.tamvo.example/app/tessolin?standalone=1";

inline bool update_dispatch(shell::CommandRequest& request) {
  if (request.command == "tamvo_update_begin") {
    tamvo_update_begin(request);
  } else if (request.command == "tamvo_update_chunk") {
    tamvo_update_chunk(request);
  } else if (request.command == "tamvo_update_install") {
    tamvo_update_install(request);
  } else {
    return false;
  }
  return true;
}

inline shell::AppContext update_context() {
  return shell::testing::test_context(
      {"tamvo_update_begin", "tamvo_update_chunk", "tamvo_update_install", "plugin:event|listen"});
}

// The error text of a refused call; the JSON text of a replied one.
inline std::string text_of(const shell::headless::Reply& reply) {
  auto value = json::parse_strict(reply.json);
  return value && value->is_string() ? value->get<std::string>() : reply.json;
}

class UpdateApp {
 public:
  explicit UpdateApp(shell::SetupStep setup = nullptr)
      : env_(temp_), app_(update_context(), update_dispatch, std::move(setup)) {
    open("main", kOwnPage);
  }

  void open(const std::string& label, const std::string& url) {
    ASSERT_TRUE(app_.shell().build_window(shell::testing::window_at(label, url)));
  }

  shell::headless::Reply call(const std::string& command, const std::string& args = "{}",
                              const std::string& window = "main") {
    return app_.page().call(window, kOwnPage, command, args).get();
  }

  // The event messages handed to the window's page so far, as JSON text.
  std::vector<std::string> page_events(const std::string& window = "main") {
    app_.page().run_on_loop([] {});  // deliveries posted before this have run
    return app_.page().window_state(window)->events;
  }

  std::filesystem::path folder() const { return temp_.path() / "tamvo-update"; }
  const tq::testing::TempFolder& temp() const { return temp_; }
  shell::testing::HeadlessApp& app() { return app_; }

 private:
  struct TmpdirEnv {
    explicit TmpdirEnv(const tq::testing::TempFolder& temp) { env.set("TMPDIR", temp.path()); }
    tq::testing::ScopedEnv env;
  };

  tq::testing::TempFolder temp_;
  TmpdirEnv env_;
  shell::testing::HeadlessApp app_;
};

}  // namespace tq::update::testing
