// A headless application with a small access table, its loop on a thread
// of its own, for the facility's unit tests.
#pragma once

#include <gtest/gtest.h>

#include <thread>

#include "platform/shell/access_check.h"
#include "platform/shell/builder.h"
#include "platform/shell/headless/headless_backend.h"
#include "platform/url/glob.h"

namespace tq::shell::testing {

inline constexpr char kOwnOrigin[] = "https://app.tamvo.example";
inline constexpr char kOwnPage[] = "https://app.tamvo.example/app/tessolin";

// Every listed command admitted in windows "main" and "tamvo-battle-*", on
// local content and on kOwnOrigin.
inline AccessTable access_table(const std::vector<std::string>& commands) {
  auto entry = [](PageContext context) {
    AccessEntry e{std::move(context), {}, {}, std::nullopt};
    for (const char* label : {"main", "tamvo-battle-*"})
      e.windows.push_back(weburl::Glob(label));
    return e;
  };
  AccessTable table;
  for (const std::string& command : commands) {
    table.allowed[command] = {entry(PageContext{PageContext::Local{}}),
                              entry(*remote_page_context(kOwnOrigin))};
  }
  return table;
}

inline AppContext test_context(const std::vector<std::string>& commands) {
  AppContext context;
  context.config.identity.identifier = "io.tamvo.desktop.test";
  context.access = access_table(commands);
  return context;
}

class HeadlessApp {
 public:
  HeadlessApp(AppContext context, CommandHandler handler, SetupStep setup = nullptr)
      : backend_(std::make_shared<headless::HeadlessBackend>()) {
    Builder builder(backend_);
    builder.command_handler(std::move(handler));
    if (setup) builder.setup(std::move(setup));
    auto app = builder.build(std::move(context));
    if (!app) throw std::runtime_error(app.error().text);
    app_.emplace(std::move(*app));
    loop_ = std::thread([this] { result_ = app_->run_until_exit(); });
    backend_->wait_until_running();
  }
  ~HeadlessApp() {
    backend_->quit(0);
    loop_.join();
  }

  headless::HeadlessBackend& page() { return *backend_; }
  Shell shell() const { return app_->handle(); }
  // Waits for the loop to end and gives its result.
  std::expected<int, Error> finish() {
    loop_.join();
    loop_ = std::thread([] {});
    return result_;
  }

 private:
  std::shared_ptr<headless::HeadlessBackend> backend_;
  std::optional<App> app_;
  std::thread loop_;
  std::expected<int, Error> result_ = 0;
};

inline WindowOptions window_at(std::string label, std::string url) {
  WindowOptions options;
  options.label = std::move(label);
  options.content = ExternalUrl{std::move(url)};
  return options;
}

}  // namespace tq::shell::testing
