// Window operations against real GTK state under openbox, browsing data,
// the committed address, and the process's exit code.
#include <spawn.h>
#include <sys/wait.h>

#include <gtk/gtk.h>

#include "harness.h"

namespace tq::shell::testing {
namespace {

// Each test gets a fresh page server and an empty data folder, which build() hands to a new app.
// The app is a local of the test body, so it is destroyed before server_ and data_, which it uses
// until then.
class WindowsTest : public ::testing::Test {
 protected:
  WindowsTest() {
    server_.page("/top", "<!doctype html><title>top</title><p>top page");
    // The 3000ms delay keeps a navigation to this page pending long enough for a test to read the
    // address before the commit.
    server_.page("/slow", "<!doctype html><title>slow</title>", 200, 3000ms);
  }
  std::expected<App, Error> build() {
    Builder builder(gtk_backend());
    builder.network_overrides(server_.overrides(data_));
    return builder.build(context_for(server_, {}));
  }
  PageServer server_;
  tq::testing::TempFolder data_;
};

// Reads GTK state of the window on the UI thread.
template <class T>
T read_gtk(const Window& window, std::function<T(GtkWindow*)> read) {
  // The callback writes through references to this frame, so with_webview has to finish it before
  // returning. If it does not run, the caller gets T{}: false, 0 or an empty string.
  T value{};
  window.with_webview([&](webview2::Controller&) {
    // The web view is only a child widget; its toplevel is the GtkWindow that carries title, size
    // and state.
    GtkWidget* view = GTK_WIDGET(window.native_webview());
    value = read(GTK_WINDOW(gtk_widget_get_toplevel(view)));
  });
  return value;
}

GdkWindowState gdk_state(GtkWindow* window) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  // A widget has no GdkWindow until it is realized. State 0 has no flag set, so such a window
  // reads as not fullscreen.
  return native == nullptr ? GdkWindowState(0) : gdk_window_get_state(native);
}

TEST_F(WindowsTest, OperationsShowInGtkState) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    WindowOptions options = window_at("main", server_.url("app.localhost", "/top"));
    options.title = "Tessolin & co";
    // The last size check depends on this minimum.
    options.min_inner_size = LogicalSize{480, 360};
    Window main = *shell.build_window(options);
    std::vector<WindowEvent> events;
    // The listener and saw() may run on different threads, so both take this lock before touching
    // events.
    std::mutex events_mutex;
    ASSERT_TRUE(main.on_event([&](WindowEvent e) {
      std::lock_guard lock(events_mutex);
      events.push_back(e);
    }));
    // Searches everything recorded since the listener was registered. Events are not removed, so
    // this proves that one came, not in which order.
    auto saw = [&](WindowEvent e) {
      std::lock_guard lock(events_mutex);
      return std::find(events.begin(), events.end(), e) != events.end();
    };

    EXPECT_EQ(read_gtk<std::string>(
                  main, [](GtkWindow* w) { return std::string(gtk_window_get_title(w)); }),
              "Tessolin & co");
    // Focus moves to a second window and back; the listener sees both.
    Window second = *shell.build_window(window_at("second", server_.url("app.localhost", "/top")));
    auto active = [](const Window& w) {
      return read_gtk<bool>(w, [](GtkWindow* g) -> bool { return gtk_window_is_active(g); });
    };
    // Main has to be inactive before it is focused, or focus() would change nothing and no
    // FocusGained would follow.
    ASSERT_TRUE(eventually([&] { return active(second); }));
    ASSERT_TRUE(main.focus());
    EXPECT_TRUE(eventually([&] { return saw(WindowEvent::FocusGained); }));
    ASSERT_TRUE(second.focus());
    EXPECT_TRUE(eventually([&] { return saw(WindowEvent::FocusLost); }));

    ASSERT_TRUE(main.maximize());
    // Maximizing is a request that the window manager carries out later, so the state is polled
    // and not read once.
    EXPECT_TRUE(eventually([&] { return read_gtk<bool>(main, gtk_window_is_maximized); }));
    ASSERT_TRUE(main.unmaximize());
    EXPECT_TRUE(eventually([&] { return !read_gtk<bool>(main, gtk_window_is_maximized); }));

    ASSERT_TRUE(main.set_fullscreen(true));
    // Fullscreen is read from the GdkWindow's state bits, while maximized has a getter on
    // GtkWindow itself.
    EXPECT_TRUE(eventually([&] {
      return read_gtk<bool>(
          main, [](GtkWindow* w) { return (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0; });
    }));
    ASSERT_TRUE(main.set_fullscreen(false));
    EXPECT_TRUE(eventually([&] {
      return read_gtk<bool>(
          main, [](GtkWindow* w) { return (gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN) == 0; });
    }));

    ASSERT_TRUE(main.set_decorations(false));
    // The decorated flag is a property GTK keeps in this process, so one read is enough.
    EXPECT_FALSE(
        read_gtk<bool>(main, [](GtkWindow* w) -> bool { return gtk_window_get_decorated(w); }));
    ASSERT_TRUE(main.set_decorations(true));

    ASSERT_TRUE(main.set_size({1000, 700}));
    ASSERT_TRUE(main.center());
    // Checked after center(), so a centring that altered the size would fail here too.
    EXPECT_TRUE(eventually([&] {
      auto size = read_gtk<std::pair<int, int>>(main, [](GtkWindow* w) {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        return std::pair{width, height};
      });
      return size == std::pair{1000, 700};
    }));
    // Below the minimum the window manager keeps the minimum.
    ASSERT_TRUE(main.set_size({100, 100}));
    // Only the width is compared: 100 was asked for and it settles at 480.
    EXPECT_TRUE(eventually([&] {
      auto current = read_gtk<int>(main, [](GtkWindow* w) {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        return width;
      });
      return current == 480;
    }));

    ASSERT_TRUE(second.close());
    // The handle outlives its window and answers with an error that names the label. Neither this
    // check nor the next one polls, so close() must have done its work by the time it returns.
    EXPECT_EQ(second.show().error().text, "window second is closed");
    EXPECT_FALSE(shell.window("second"));
  });
}

TEST_F(WindowsTest, CurrentAddressIsTheCommittedOne) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    std::string top = server_.url("app.localhost", "/top");
    Window main = *shell.build_window(window_at("main", top));
    // The title shows that the document is there; before that the address might not be committed.
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    EXPECT_EQ(main.current_url().value(), top);
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/slow")));
    std::this_thread::sleep_for(500ms);  // the slow page is still provisional
    EXPECT_EQ(main.current_url().value(), top);
    ASSERT_TRUE(wait_for(main, "document.title === 'slow'"));
    EXPECT_EQ(main.current_url().value(), server_.url("app.localhost", "/slow"));
    // A same-document change is committed at once.
    page_eval(main, "history.pushState(null, '', '/slow#part'); return '';");
    // pushState loads no document and leaves the title at 'slow', so the address itself is polled.
    EXPECT_TRUE(eventually(
        [&] { return main.current_url().value() == server_.url("app.localhost", "/slow#part"); }));
  });
}

TEST_F(WindowsTest, ClearingBrowsingDataRemovesCookies) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    std::string top = server_.url("app.localhost", "/top");
    Window main = *shell.build_window(window_at("main", top));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    page_eval(main,
              "document.cookie = 'session=abc; max-age=3600; Secure'; "
              "localStorage.setItem('k', 'v'); return '';");
    ASSERT_TRUE(main.navigate(top));
    // The server has to see the cookie first; otherwise its absence after clearing would prove
    // nothing.
    ASSERT_TRUE(eventually([&] {
      auto seen = server_.cookies_seen();
      return !seen.empty() && seen.back() == "session=abc";
    }));

    ASSERT_TRUE(main.clear_browsing_data());
    // The query tells the new document from the old one, since both have the same title.
    ASSERT_TRUE(main.navigate(top + "?again"));
    ASSERT_TRUE(
        wait_for(main, "location.search === '?again' && document.readyState === 'complete'"));
    EXPECT_EQ(server_.cookies_seen().back(), "");
    // An empty cookie string, the separator and getItem's null for a missing key give "|null".
    EXPECT_EQ(page_eval(main, "return document.cookie + '|' + String(localStorage.getItem('k'));"),
              "|null");
  });
}

TEST(ExitTest, TheProcessEndsWithTheCodeAskedFor) {
  pid_t pid = 0;
  // posix_spawn needs the list to end in a null pointer; "3" is the code the probe is asked to
  // exit with.
  const char* argv[] = {TQ_SHELL_EXIT_PROBE, "3", nullptr};
  ASSERT_EQ(
      posix_spawn(&pid, TQ_SHELL_EXIT_PROBE, nullptr, nullptr, const_cast<char**>(argv), environ),
      0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WEXITSTATUS means something only after a normal exit, so death by a signal has to fail here
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

}  // namespace
}  // namespace tq::shell::testing
