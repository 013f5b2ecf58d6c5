// The webview2 layer over WebKit: the built-in error page switch, one
// NavigationCompleted per top-frame navigation with the Edge status
// numbers, and NavigateToString.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "harness.h"

namespace tq::shell::testing {
namespace {

// Drives a real window through loads that succeed, fail, get replaced or come from a string, and
// compares the completions it reports, in order. Each test builds its app through the fixture;
// run_steps then keeps the GTK loop on the test thread and runs the steps on a worker, which is
// why the steps may sleep and poll. The recorder that hook() installs sees completions only from
// its registration on, so a test either loads its starting page first or has to count that load as
// well.
struct Completion {
  bool success;
  std::int32_t status;
  bool operator==(const Completion&) const = default;
};

class NavigationTest : public ::testing::Test {
 protected:
  NavigationTest() {
    server_.page("/top", "<!doctype html><title>top</title>");
    server_.page("/slow", "<!doctype html><title>slow</title>", 200, 3000ms);
    server_.page("/broken", "<!doctype html><title>broken</title>", 500);
  }
  // A loopback port with nothing listening.
  static int closed_port() {
    // The address keeps port 0, so bind lets the kernel pick a free port and getsockname reads
    // back which one. Closing the socket releases it again, so the number is meant for immediate
    // use.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
  }
  // Hooks the handler into the window's webview and returns a reader of
  // the completions seen so far.
  std::function<std::vector<Completion>()> hook(const Window& window, bool builtin_error_page) {
    // Owned jointly by the handler and the returned reader, so it outlives this call. The mutex is
    // needed because completions arrive from the GTK loop while the steps read on their worker.
    auto seen = std::make_shared<std::pair<std::mutex, std::vector<Completion>>>();
    EXPECT_TRUE(window.with_webview([&](webview2::Controller& controller) {
      webview2::CoreWebView2* webview = nullptr;
      ASSERT_EQ(controller.get_CoreWebView2(&webview), webview2::S_OK);
      webview2::CoreWebView2Settings* settings = nullptr;
      ASSERT_EQ(webview->get_Settings(&settings), webview2::S_OK);
      settings->put_IsBuiltInErrorPageEnabled(builtin_error_page);
      webview->add_NavigationCompleted(
          [seen](webview2::CoreWebView2*, webview2::NavigationCompletedEventArgs* args) {
            bool success = false;
            // No test expects -1, so a getter that leaves the status unset shows up as a mismatch
            // instead of passing for 0.
            std::int32_t status = -1;
            args->get_IsSuccess(&success);
            args->get_WebErrorStatus(&status);
            std::lock_guard lock(seen->first);
            seen->second.push_back({success, status});
            return webview2::S_OK;
          },
          nullptr);
    }));
    // Hands out a copy made under the lock, so a caller can compare it while further completions
    // arrive.
    return [seen] {
      std::lock_guard lock(seen->first);
      return seen->second;
    };
  }
  std::expected<App, Error> build() {
    Builder builder(gtk_backend());
    builder.network_overrides(server_.overrides(data_));
    return builder.build(context_for(server_, {}));
  }
  // The app is a local of each test body, so it is destroyed before the server and the data
  // folder.
  PageServer server_;
  tq::testing::TempFolder data_;
};

TEST_F(NavigationTest, FailuresMapToEdgeStatusNumbers) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  // A failing ASSERT returns from this lambda only; run_steps still calls exit afterwards, so the
  // loop ends.
  run_steps(*app, [&](Shell shell) {
    WindowOptions options = window_at("main", "about:blank");
    Window main = *shell.build_window(options);
    auto completions = hook(main, /*builtin_error_page=*/false);
    // Without this wait, the blank page's completion could arrive during the first case and be
    // taken for its result.
    ASSERT_TRUE(eventually([&] { return completions().size() == 1; }));  // about:blank

    // The order matters: /broken is the last entry that loads and the three after it fail, which
    // the title check after the loop relies on. They fail through a refused connection (12), a
    // name that cannot resolve (13) and a host left out of the pinned ones (5).
    struct Case {
      std::string url;
      Completion expected;
    } cases[] = {
        {server_.url("app.localhost", "/top"), {true, 0}},
        {server_.url("app.localhost", "/broken"), {true, 0}},  // an HTTP error page has loaded
        {"https://127.0.0.1:" + std::to_string(closed_port()) + "/", {false, 12}},
        {"https://nohost.invalid/", {false, 13}},
        {server_.url("untrusted.localhost", "/top"), {false, 5}},
    };
    for (const Case& c : cases) {
      // The first case starts from 1, the blank page, and has to end at exactly 2. The wait
      // accepts any growth; the equality check after the pause is what catches a duplicate.
      std::size_t before = completions().size();
      ASSERT_TRUE(main.navigate(c.url));
      ASSERT_TRUE(eventually([&] { return completions().size() > before; }, 20s)) << c.url;
      std::this_thread::sleep_for(300ms);  // nothing more arrives for it
      auto all = completions();
      ASSERT_EQ(all.size(), before + 1) << c.url;
      EXPECT_EQ(all.back(), c.expected)
          << c.url << " gave " << all.back().success << "/" << all.back().status;
    }
    // With the built-in error page off, the failed loads left the last page.
    EXPECT_EQ(page_eval(main, "return document.title;"), "broken");
  });
}

TEST_F(NavigationTest, ACancelledNavigationReportsStatus14) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    auto completions = hook(main, false);
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/slow")));
    std::this_thread::sleep_for(500ms);
    // The server matches on the path without the query, so this serves the /top page again under a
    // URL that differs from the starting one.
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/top?second")));
    ASSERT_TRUE(eventually([&] { return completions().size() >= 2; }));
    // With the 500 ms before it, this passes 4000 ms since /slow was requested, beyond its 3000 ms
    // delay. A late completion for it would show up as a third entry.
    std::this_thread::sleep_for(3500ms);  // the slow answer arrives meanwhile
    EXPECT_EQ(completions(), (std::vector<Completion>{{false, 14}, {true, 0}}));
    EXPECT_EQ(main.current_url().value(), server_.url("app.localhost", "/top?second"));
  });
}

TEST_F(NavigationTest, AHandlerCanShowAPageForAFailureAtOnce) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    auto completions = hook(main, false);
    // As the offline page does: from inside the completion of a failure.
    ASSERT_TRUE(main.with_webview([](webview2::Controller& controller) {
      webview2::CoreWebView2* webview = nullptr;
      controller.get_CoreWebView2(&webview);
      webview->add_NavigationCompleted(
          [](webview2::CoreWebView2* sender, webview2::NavigationCompletedEventArgs* args) {
            bool success = true;
            std::int32_t status = 0;
            args->get_IsSuccess(&success);
            args->get_WebErrorStatus(&status);
            // Status 14 means another navigation took over, and showing a page here would displace
            // that one. The string page completes with success, so it does not trigger this branch
            // again.
            if (!success && status != 14) {
              sender->NavigateToString(u"<!doctype html><title>offline</title><p id=p>down");
            }
            return webview2::S_OK;
          },
          nullptr);
    }));
    ASSERT_TRUE(main.navigate("https://127.0.0.1:" + std::to_string(closed_port()) + "/"));
    ASSERT_TRUE(wait_for(main, "document.title === 'offline'"));
    std::this_thread::sleep_for(300ms);
    // The string page counts as a navigation of its own: first the refused connection, then its
    // success.
    EXPECT_EQ(completions(), (std::vector<Completion>{{false, 12}, {true, 0}}));
  });
}

TEST_F(NavigationTest, NavigateToStringShowsTheHtmlAndSucceeds) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    auto completions = hook(main, false);
    ASSERT_TRUE(main.with_webview([](webview2::Controller& controller) {
      webview2::CoreWebView2* webview = nullptr;
      controller.get_CoreWebView2(&webview);
      EXPECT_EQ(
          webview->NavigateToString(u"<!doctype html><title>آفلاین</title><p id=p>off &amp; on"),
          webview2::S_OK);
    }));
    ASSERT_TRUE(wait_for(main, "document.getElementById('p')"));
    // The title shows that the UTF-16 text arrived intact, the bare & that the entity was parsed
    // as HTML, and null that the page has an opaque origin, not the server's.
    EXPECT_EQ(page_eval(main,
                        "return document.title + '|' + document.getElementById('p').textContent + "
                        "'|' + origin;"),
              "آفلاین|off & on|null");
    // The content can be readable before the completion is reported, so its arrival is awaited
    // separately.
    ASSERT_TRUE(eventually([&] { return !completions().empty(); }));
    EXPECT_EQ(completions(), (std::vector<Completion>{{true, 0}}));
  });
}

}  // namespace
}  // namespace tq::shell::testing
