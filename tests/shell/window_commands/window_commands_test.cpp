// The window commands called from pages in real WebKitGTK windows under
// Xvfb with openbox, on the platform's own hosts, with the product's access
// table.
#include <gtk/gtk.h>

#include "src/main/own_page.h"
#include "tests/shell/shell/harness.h"
#include "tests/shell/window_commands/platform_hosts.h"
#include "tests/unit/commands_speech/fake_speech_programs.h"

namespace tq::app::testing {
namespace {

using shell::App;
using shell::Shell;
using shell::Window;
using shell::testing::eventually;
using shell::testing::page_eval;
using shell::testing::run_steps;
using shell::testing::wait_for;
using shell::testing::window_at;

// Opened windows must receive exactly this string as their panel address, query included. The test
// server finds the page by the path alone.
constexpr char kPanelPage[] = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";

// Calls `command` from the page and gives "ok:<reply JSON>" or "err:<text>".
std::string invoke(const Window& window, const std::string& command,
                   const std::string& args_js = "{}") {
  // args_js is pasted in as JavaScript source, so an object literal such as {op: 'size'} will do.
  // A null reply gives "ok:null"; a failure gives the error's message, or the error itself when it
  // has none.
  return page_eval(window, "try { const r = await window.__TQ_SHELL__.core.invoke('" + command +
                               "', " + args_js +
                               "); return 'ok:' + JSON.stringify(r); } catch (e) { return 'err:' + "
                               "String(e && e.message || e); }");
}

template <class T>
T read_gtk(const Window& window, std::function<T(GtkWindow*)> read) {
  // The callback fills this through a reference, so T must be default constructible, and T{} is
  // returned if the callback does not run.
  T value{};
  (void)window.with_webview([&](webview2::Controller&) {
    GtkWidget* view = GTK_WIDGET(window.native_webview());
    value = read(GTK_WINDOW(gtk_widget_get_toplevel(view)));
  });
  return value;
}

struct GtkState {
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool fullscreen = false;
  bool decorated = true;
  std::string title;
  bool operator==(const GtkState&) const = default;
};

// All fields are read in one visit to the window, so they belong to the same moment and can be
// compared with each other.
GtkState gtk_state(const Window& window) {
  return read_gtk<GtkState>(window, [](GtkWindow* w) {
    GtkState state;
    gtk_window_get_size(w, &state.width, &state.height);
    state.maximized = gtk_window_is_maximized(w);
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w));
    // An unrealized window has no GdkWindow and counts as not fullscreen.
    state.fullscreen =
        native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    state.decorated = gtk_window_get_decorated(w);
    const char* title = gtk_window_get_title(w);
    // Keeps a missing title apart from an empty one, which OpenedWindowSizeTitleAndSecondOpen
    // expects as "".
    state.title = title != nullptr ? title : "(none)";
    return state;
  });
}

void move_to(const Window& window, int x, int y) {
  (void)window.with_webview([&](webview2::Controller&) {
    GtkWidget* view = GTK_WIDGET(window.native_webview());
    // A move is only a request to the window manager. The pause after it gives the manager time to
    // act, since nothing here checks the new position.
    gtk_window_move(GTK_WINDOW(gtk_widget_get_toplevel(view)), x, y);
  });
  std::this_thread::sleep_for(200ms);
}

// The window's middle on the middle of its monitor's work area.
bool is_centred(const Window& window) {
  return read_gtk<bool>(window, [](GtkWindow* w) {
    // Looks at the first monitor only, so the window has to be on that one.
    GdkMonitor* monitor = gdk_display_get_monitor(gtk_widget_get_display(GTK_WIDGET(w)), 0);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &width, &height);
    // For example, on a work area 1920 wide starting at 0, a 1280 wide window at x = 10 has its
    // middle at 650, which is 310 away from 960 and fails. The size leaves out the window
    // manager's frame, so the sums are slightly off; 40 pixels across and 60 down absorb that.
    return std::abs(x + width / 2 - (area.x + area.width / 2)) <= 40 &&
           std::abs(y + height / 2 - (area.y + area.height / 2)) <= 60;
  });
}

bool has_size(const Window& window, int width, int height) {
  // Polled because a resize takes effect later. Width and height come from the same reading, so a
  // half-finished change does not pass.
  return eventually([&] {
    const auto state = gtk_state(window);
    return state.width == width && state.height == height;
  });
}

// Pages call the commands through test_dispatch under the product's own access table, and the
// tests then read the result from GTK. Each test has its own hosts and data folder, which outlive
// the app built in the test body.
class WindowCommandsInGtk : public ::testing::Test {
 protected:
  WindowCommandsInGtk() {
    // Both pages exist on every platform host, so where a command is refused the reason is the
    // address or the window, not a missing page.
    hosts_.page("/app/tessolin", "<!doctype html><title>panel</title><p>panel");
    hosts_.page("/battle", "<!doctype html><title>battle</title><p>battle");
  }
  std::expected<App, shell::Error> build() {
    shell::Builder builder(shell::testing::gtk_backend());
    builder.command_handler(test_dispatch).network_overrides(hosts_.overrides(data_));
    return builder.build(product_context());
  }
  static Window open_loaded(Shell& shell, const std::string& label, const std::string& url) {
    auto window = shell.build_window(window_at(label, url));
    // Throwing stops the test before a window that does not exist is used.
    if (!window) throw std::runtime_error(window.error().text);
    // The bridge object is waited for along with the document, because invoke() needs it. The
    // page_eval in the message runs only when the check fails.
    EXPECT_TRUE(wait_for(*window, "document.readyState == 'complete' && window.__TQ_SHELL__"))
        << page_eval(*window,
                     "return location.href + ' | ' + document.title + ' | ' + "
                     "typeof window.__TQ_SHELL__;");
    return *window;
  }
  PlatformHosts hosts_;
  tq::testing::TempFolder data_;
};

TEST_F(WindowCommandsInGtk, SizeClampsAndLeavesFullscreenAndMaximized) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    struct Case {
      const char* args;
      int width;
      int height;
    };
    // A side left out becomes 1280 wide or 800 high, and a given side is clamped on its own:
    // widths to 320 through 7680, heights to 240 through 4320. So width 100 gives 320x800 and
    // height 5000 gives 1280x4320.
    const Case cases[] = {
        {"{op: 'size'}", 1280, 800},
        {"{op: 'size', width: 100}", 320, 800},
        {"{op: 'size', width: 10000}", 7680, 800},
        {"{op: 'size', height: 100}", 1280, 240},
        {"{op: 'size', height: 5000}", 1280, 4320},
    };
    // Away from the middle first, at another size.
    ASSERT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'size', width: 500, height: 400}"), "ok:null");
    ASSERT_TRUE(has_size(main, 500, 400));
    // From the corner and at 500x400, the plain size call has both a resize and a centring to
    // perform, so neither check can pass on the starting state.
    move_to(main, 10, 10);
    EXPECT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'size'}"), "ok:null");
    EXPECT_TRUE(has_size(main, 1280, 800));
    EXPECT_TRUE(eventually([&] { return is_centred(main); }));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.args);
      // Each case starts both maximized and fullscreen. The waits matter: if the window manager
      // had not yet applied a state, the size call would have nothing to leave.
      ASSERT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'maximize'}"), "ok:null");
      ASSERT_TRUE(eventually([&] { return gtk_state(main).maximized; }));
      ASSERT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'fullscreen'}"), "ok:null");
      ASSERT_TRUE(eventually([&] { return gtk_state(main).fullscreen; }));
      EXPECT_EQ(invoke(main, "tamvo_window_ctl", c.args), "ok:null");
      // Both flags must be gone in the same reading; leaving fullscreen alone would drop back to
      // maximized.
      EXPECT_TRUE(eventually([&] {
        const auto state = gtk_state(main);
        return !state.fullscreen && !state.maximized;
      }));
      EXPECT_TRUE(has_size(main, c.width, c.height))
          << gtk_state(main).width << "x" << gtk_state(main).height;
    }
  });
}

TEST_F(WindowCommandsInGtk, OpsShowInGtkAndOtherNamesAreRefused) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    const Window battle = open_loaded(shell, "tamvo-battle-1", "https://app.tamvo.example/battle");
    // Op names are matched by case, so 'Size' is unknown although 'size' works.
    EXPECT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'Size'}"), "err:tamvo_window_ctl: unknown op");
    EXPECT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'frameless'}"), "ok:null");
    EXPECT_TRUE(eventually([&] { return !gtk_state(main).decorated; }));
    EXPECT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'framed'}"), "ok:null");
    EXPECT_TRUE(eventually([&] { return gtk_state(main).decorated; }));
    // Only the reply is checked for this op.
    EXPECT_EQ(invoke(main, "tamvo_window_ctl", "{op: 'front'}"), "ok:null");

    // A battle window changes itself only.
    EXPECT_EQ(invoke(battle, "tamvo_window_ctl", "{op: 'size', width: 700, height: 500}"),
              "ok:null");
    EXPECT_TRUE(has_size(battle, 700, 500));
    // The page goes with its window, so its call is not awaited.
    EXPECT_EQ(page_eval(battle,
                        "window.__TQ_SHELL__.core.invoke('tamvo_window_ctl', {op: 'close'}); "
                        "return 'sent';"),
              "sent");
    // The page did not wait for its close call, so the window's disappearance is polled.
    EXPECT_TRUE(eventually([&] { return !shell.window("tamvo-battle-1"); }));
    // Close acts on the window that called it; main has to remain.
    EXPECT_TRUE(shell.window("main").has_value());
  });
}

TEST_F(WindowCommandsInGtk, OpenWindowOnThePanelHostOnly) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    auto open = [&](const std::string& args_js) {
      return invoke(main, "tamvo_open_window", args_js);
    };
    // Plain http on the panel host is refused with the same words as another host. A relative
    // address gets its own error.
    EXPECT_EQ(open("{url: 'http://app.tamvo.example/battle', label: 'a'}"),
              "err:tamvo_open_window: foreign host refused");
    EXPECT_EQ(open("{url: 'https://qeno.tamvo.example/battle', label: 'a'}"),
              "err:tamvo_open_window: foreign host refused");
    EXPECT_EQ(open("{url: 'battle', label: 'a'}"), "err:tamvo_open_window: bad address");
    // All three refused calls used this label, so none of them may have left a window behind.
    EXPECT_FALSE(shell.window("a"));

    // Another port or path on the panel host is accepted (that port is not
    // reachable here; the window is built all the same).
    EXPECT_EQ(open("{url: 'https://app.tamvo.example:8443/x', label: 'port'}"), "ok:null");
    EXPECT_TRUE(shell.window("port"));
    // The host is compared without regard to case and comes back in lower case, with the query
    // kept. The label loses its space and slash, so 'tamvo battle/1' becomes tamvobattle1.
    EXPECT_EQ(open("{url: 'https://APP.tamvo.example/battle?round=2', label: 'tamvo battle/1'}"),
              "ok:null");
    const auto battle = shell.window("tamvobattle1");
    ASSERT_TRUE(battle);
    EXPECT_TRUE(wait_for(*battle, "document.title == 'battle'"));
    EXPECT_EQ(battle->current_url(), "https://app.tamvo.example/battle?round=2");
    // The opened page is told the panel's address but gets no boot language.
    EXPECT_EQ(page_eval(*battle, "return String(window.__TQ_PANEL_URL);"), kPanelPage);
    EXPECT_EQ(page_eval(*battle, "return typeof window.__TQ_BOOT_LANG;"), "undefined");

    // Labels are cut to 48 characters, so sixty x's are found again as forty-eight.
    const std::string sixty(60, 'x');
    EXPECT_EQ(open("{url: 'https://app.tamvo.example/battle', label: '" + sixty + "'}"), "ok:null");
    EXPECT_TRUE(shell.window(std::string(48, 'x')));
    // Nothing of this label survives the filter, so the window falls back to tamvo-game. With no
    // size or title given, it also shows the defaults, 1280x800 and "Tamvo".
    EXPECT_EQ(open("{url: 'https://app.tamvo.example/battle', label: ' ./!'}"), "ok:null");
    const auto game = shell.window("tamvo-game");
    ASSERT_TRUE(game);
    EXPECT_TRUE(has_size(*game, 1280, 800));
    EXPECT_EQ(gtk_state(*game).title, "Tamvo");
  });
}

TEST_F(WindowCommandsInGtk, OpenedWindowSizeTitleAndSecondOpen) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    EXPECT_EQ(invoke(main, "tamvo_open_window",
                     "{url: 'https://app.tamvo.example/battle', label: 'small', width: 200, "
                     "height: 200, title: ''}"),
              "ok:null");
    const auto small = shell.window("small");
    ASSERT_TRUE(small);
    // 200x200 is raised to the smallest size an opened window may have. That minimum is not the
    // 320 by 240 of the size op.
    EXPECT_TRUE(has_size(*small, 480, 360));
    // An empty title that was given stays empty; the default is for a title left out.
    EXPECT_EQ(gtk_state(*small).title, "");
    ASSERT_TRUE(wait_for(*small, "document.title == 'battle'"));

    // A label already in use still answers ok, but the existing window keeps its size, title and
    // address.
    EXPECT_EQ(invoke(main, "tamvo_open_window",
                     "{url: 'https://app.tamvo.example/app/tessolin', label: 'small', "
                     "width: 900, height: 900, title: 'Other'}"),
              "ok:null");
    // The checks below already hold before the call, so polling would pass at once. The pause
    // gives an unwanted change time to show.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(has_size(*small, 480, 360));
    EXPECT_EQ(gtk_state(*small).title, "");
    EXPECT_EQ(small->current_url(), "https://app.tamvo.example/battle");
  });
}

TEST_F(WindowCommandsInGtk, GameWindowsHaveNoAccessBattleWindowsDo) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    // Without a label the window is named tamvo-game.
    ASSERT_EQ(invoke(main, "tamvo_open_window", "{url: 'https://app.tamvo.example/battle'}"),
              "ok:null");
    ASSERT_EQ(invoke(main, "tamvo_open_window",
                     "{url: 'https://app.tamvo.example/battle', label: 'tamvo-battle-1'}"),
              "ok:null");
    const Window game = *shell.window("tamvo-game");
    const Window battle = *shell.window("tamvo-battle-1");
    // Both windows show the same page from the same host, so the label alone explains why one is
    // refused and the other is not.
    ASSERT_TRUE(wait_for(game, "document.title == 'battle' && window.__TQ_SHELL__"));
    ASSERT_TRUE(wait_for(battle, "document.title == 'battle' && window.__TQ_SHELL__"));
    EXPECT_EQ(invoke(game, "tts_available"), "err:Command tts_available not allowed by ACL");
    EXPECT_EQ(invoke(game, "tamvo_window_ctl", "{op: 'close'}"),
              "err:Command tamvo_window_ctl not allowed by ACL");
    EXPECT_EQ(invoke(battle, "tamvo_window_ctl", "{op: 'size', width: 640, height: 480}"),
              "ok:null");
    EXPECT_TRUE(has_size(battle, 640, 480));
    // The refused close must have had no effect either.
    EXPECT_TRUE(shell.window("tamvo-game"));
  });
}

TEST_F(WindowCommandsInGtk, OwnPageIsTheMainWindowOnTheHttpsPanelHostOnly) {
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    EXPECT_TRUE(is_own_page(main));
    // Same address as main, different label: the address alone does not make a page the app's own.
    const Window battle = open_loaded(shell, "tamvo-battle-1", kPanelPage);
    EXPECT_FALSE(is_own_page(battle));

    // Now the label is right and the host is wrong; the http case further down leaves only the
    // scheme wrong.
    ASSERT_TRUE(main.navigate("https://qeno.tamvo.example/battle"));
    ASSERT_TRUE(wait_for(main, "location.host == 'qeno.tamvo.example'"));
    EXPECT_FALSE(is_own_page(main));

    // Plain http to the panel host reaches the proxy, which answers it
    // itself; the page still commits under that address.
    ASSERT_TRUE(main.navigate("http://app.tamvo.example/app/tessolin"));
    // The proxy's own answer has no known title to wait for, so the address is polled.
    ASSERT_TRUE(eventually([&] {
      return main.current_url() == std::string("http://app.tamvo.example/app/tessolin");
    }));
    EXPECT_FALSE(is_own_page(main));
  });
}

TEST_F(WindowCommandsInGtk, SpeechFromThePageReachesSpdSayWhole) {
  FakeSpeechPrograms fakes;
  tq::testing::ScopedEnv path;
  // Set before the app is built. The folder of fakes comes first, so its programs win over real
  // ones of the same name, while the system folders still supply everything else.
  path.set("PATH", fakes.bin().string() + ":/usr/bin:/bin");
  auto app = build();
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    const Window main = open_loaded(shell, "main", kPanelPage);
    EXPECT_EQ(invoke(main, "tts_available"), "ok:true");
    // The text begins like an option and holds quotes and non-Latin letters, so splitting it or
    // reading it as options would show.
    EXPECT_EQ(invoke(main, "tts_speak",
                     "{text: '-r 100 \u0633\u0644\u0627\u0645 \"x\"', lang: 'fa-IR', rate: 0.5}"),
              "ok:null");
    // The first lookup belongs to tts_available and the second to tts_speak, which then cancels
    // earlier speech before it speaks. Rate 0.5 arrives as -50 and fa-IR as fa, and "--" ends the
    // options so that the text stays one plain argument.
    const std::vector<Argv> spoken = {
        {"which", "spd-say"},
        {"which", "spd-say"},
        {"spd-say", "-C"},
        {"spd-say", "-r", "-50", "-l", "fa", "--", "-r 100 سلام \"x\""},
    };
    EXPECT_EQ(fakes.starts_once(spoken.size()), spoken);
    // A rate of the wrong type is refused with an error that names the argument and the command.
    EXPECT_EQ(invoke(main, "tts_speak", "{text: 'hi', rate: 'fast'}"),
              "err:invalid args `rate` for command `tts_speak`: invalid type: string \"fast\", "
              "expected f64");
    EXPECT_EQ(invoke(main, "tts_stop"), "ok:null");
    // The refused tts_speak and the tts_stop together add just two starts, 4 + 2 = 6, and the last
    // one is the cancel.
    EXPECT_EQ(fakes.starts().size(), spoken.size() + 2);
    EXPECT_EQ(fakes.starts().back(), (Argv{"spd-say", "-C"}));
  });
}

}  // namespace
}  // namespace tq::app::testing
