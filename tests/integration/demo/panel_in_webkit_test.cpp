// The demo panel in a real WebKitGTK view that reaches the platform as the
// demo build of the shell does: through the CONNECT proxy, with the leaf
// pinned for each demo host.
#include <gtest/gtest.h>

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/url/hand_off_address.h"
#include "tests/integration/demo/platform_fixture.h"

namespace tq::testing {
namespace {

// Loads the demo panel in an ephemeral WebKitGTK view and checks what the panel reports back to
// the platform. A test builds a view, loads an address and then turns the GTK main loop by hand,
// because loads, script results and signals are delivered through that loop. The assertions read
// the platform's report sink and log, and values fetched from the page by script. The view depends
// on three things set up before the load: the proxy, the leaf allowed for each demo host, and the
// script injected at document start.
constexpr char kPanelUrl[] = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";

// A stand-in for the shell's page interface: it keeps every call and answers
// with the command's name.
constexpr char kShellStub[] =
    "window.__calls = [];"
    "window.__TQ_SHELL__ = {core: {invoke: async (name, args) => {"
    "  window.__calls.push([name, args]); return {answered: name}; }}};";

// Holds one window and one context, so a test makes at most one view; TearDown releases just the
// pair stored last.
class PanelInWebKitTest : public PlatformTest {
 protected:
  void SetUp() override {
    // The proxy must be on, because make_view dereferences proxy_port().
    start({.port = 0, .hosts = {}, .with_proxy = true, .start_down = false});
    // Unlike gtk_init, gtk_init_check reports a missing display instead of ending the process, and
    // a fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
  }

  void TearDown() override {
    // Destroying the window destroys the view inside it, so the view goes before its context. Both
    // pointers are still null when a test stops before make_view.
    if (window_ != nullptr) gtk_widget_destroy(window_);
    if (context_ != nullptr) g_object_unref(context_);
    // Lets the loop handle what the teardown queued while the platform is still running; the
    // fixture's members are destroyed only after TearDown.
    spin_for(std::chrono::milliseconds(50));
  }

  // A view whose top frame gets `init_script` at document start (none when empty).
  WebKitWebView* make_view(const std::string& init_script) {
    // Ephemeral data stays in memory, so no cookie or cached page passes from one test to the
    // next.
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    std::string proxy = "http://127.0.0.1:" + std::to_string(*platform().proxy_port());
    WebKitNetworkProxySettings* settings =
        webkit_network_proxy_settings_new(proxy.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           settings);
    webkit_network_proxy_settings_free(settings);
    context_ = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
    // The context holds its own reference to the data manager, so the local one is dropped here;
    // the same goes for the content manager and the view below.
    g_object_unref(data);

    GError* error = nullptr;
    GTlsCertificate* leaf =
        g_tls_certificate_new_from_pem(platform().certificates().leaf_pem.c_str(), -1, &error);
    EXPECT_NE(leaf, nullptr);
    // The demo certificate does not chain to a system root, so WebKit would fail the load with a
    // TLS error. The exception is per host, and a host absent from hosts() gets none.
    for (const auto& host : platform().hosts())
      webkit_web_context_allow_tls_certificate_for_host(context_, leaf, host.c_str());
    g_object_unref(leaf);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!init_script.empty()) {
      // Injection at document start puts the globals in place before the page's own scripts look
      // for them, and frames inside the page do not get them.
      WebKitUserScript* script =
          webkit_user_script_new(init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                              "user-content-manager", content, nullptr));
    g_object_unref(content);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 1024, 700);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    gtk_widget_show_all(window_);
    return view;
  }

  // Runs the main loop until `done` holds or the time is up; returns `done`.
  bool spin_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      // Handles whatever is ready without blocking; FALSE makes the call return at once when
      // nothing is. The short sleep after it keeps the outer loop from using a full core.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asks once more, so a condition met during the last round still counts. The predicate
    // therefore runs many times and must stand being repeated.
    return done();
  }

  void spin_for(std::chrono::milliseconds time) {
    // A predicate that never holds makes the loop run for the whole time.
    spin_until([] { return false; }, time);
  }

  // The JSON value of `script` run in the page's world.
  nlohmann::json evaluate(WebKitWebView* view, const std::string& script) {
    struct Outcome {
      bool done = false;
      std::string json;
    } outcome;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          auto* out = static_cast<Outcome*>(data);
          JSCValue* value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value != nullptr) {
            char* text = jsc_value_to_json(value, 0);
            if (text != nullptr) out->json = text;
            g_free(text);
            g_object_unref(value);
          }
          // Set on failure too, so a script that throws ends the wait. The JSON text then stays
          // empty and parses to a discarded value.
          out->done = true;
        },
        &outcome);
    spin_until([&] { return outcome.done; });
    return nlohmann::json::parse(outcome.json, nullptr, false);
  }

  nlohmann::json first_report() {
    EXPECT_TRUE(spin_until([&] { return !platform().reports().reports().empty(); }))
        << "the panel posted no report";
    auto reports = platform().reports().reports();
    // With no report the caller gets a JSON null; reading a member of it yields null, so the
    // comparisons fail without a crash.
    return reports.empty() ? nlohmann::json() : reports[0]["body"];
  }

  GtkWidget* window_ = nullptr;
  WebKitWebContext* context_ = nullptr;
};

TEST_F(PanelInWebKitTest, HandOffOpensThePanelSignedInWithTheShellsGlobals) {
  auto client = signin::signin_http_client(overrides());
  auto tokens = signin::refresh_session(client, platform().account().issue_refresh_token());
  ASSERT_TRUE(tokens);
  auto ticket = signin::mint_ticket(client, tokens->token);
  ASSERT_TRUE(ticket);

  const std::string init = "window.__TQ_PANEL_URL=\"" + std::string(kPanelUrl) +
                           "\";\nwindow.__TQ_BOOT_LANG=\"fa\";\nwindow.__TAMVO_DESKTOP__=true;\n" +
                           kShellStub;
  WebKitWebView* view = make_view(init);
  // The view opens the hand-off address, not the panel: the reply sets the session cookie and
  // redirects to the panel.
  webkit_web_view_load_uri(view,
                           signin::session_url(*ticket, signin::sanitize_next(kPanelUrl)).c_str());

  auto report = first_report();
  EXPECT_EQ(report["page"], "panel");
  EXPECT_EQ(report["desktop"], true);
  EXPECT_EQ(report["shell_interface"], true);
  EXPECT_EQ(report["panel_url"], kPanelUrl);
  EXPECT_EQ(report["boot_lang"], "fa");
  EXPECT_EQ(report["signed_in"], true);
  EXPECT_EQ(report["path"], "/app/tessolin");
  // After the redirect the view's address is the plain panel address, with no ticket in it.
  EXPECT_STREQ(webkit_web_view_get_uri(view), kPanelUrl);

  // Its buttons call the shell's page interface with the command's arguments.
  evaluate(view,
           "document.querySelector('[data-command=tamvo_app_ready]').click();"
           "document.querySelector('[data-command=tamvo_open_app_window]').click(); true");
  nlohmann::json calls;
  // The stub records clicks inside the page, so its list is read again until both calls are there.
  // The last reading stays in calls and is shown if the comparison fails.
  spin_until([&] {
    calls = evaluate(view, "window.__calls");
    return calls.size() == 2;
  });
  EXPECT_EQ(calls, nlohmann::json::parse(R"j([["tamvo_app_ready", {}],
      ["tamvo_open_app_window", {"url": "https://app.tamvo.example/app/tessolin"}]])j"));
  // The stub answers each call with an object holding the command's name, and the page writes that
  // answer into its replies element.
  EXPECT_TRUE(spin_until([&] {
    auto text = evaluate(view, "document.getElementById('replies').textContent");
    return text.is_string() &&
           text.get<std::string>().find(R"({"answered":"tamvo_app_ready"})") != std::string::npos;
  }));

  // One allowed tunnel to the app host is enough for the first flag, while the second takes the
  // outcome of the last hand-off entry.
  bool saw_tunnel = false, saw_hand_off = false;
  for (const auto& entry : platform().log().entries()) {
    if (entry["kind"] == "connect")
      saw_tunnel |= entry["host"] == "app.tamvo.example" && entry["allowed"] == true;
    if (entry["path"] == "/api/sso/session") saw_hand_off = entry["outcome"] == "signed-in";
  }
  EXPECT_TRUE(saw_tunnel);
  EXPECT_TRUE(saw_hand_off);
}

TEST_F(PanelInWebKitTest, OutsideTheShellThePanelSaysSoAndStaysSignedOut) {
  WebKitWebView* view = make_view("");
  webkit_web_view_load_uri(view, kPanelUrl);
  auto report = first_report();
  EXPECT_EQ(report["desktop"], false);
  EXPECT_EQ(report["shell_interface"], false);
  // Comparing with nullptr tests for JSON null, which is what the report holds for a global the
  // page did not find.
  EXPECT_EQ(report["panel_url"], nullptr);
  EXPECT_EQ(report["boot_lang"], nullptr);
  EXPECT_EQ(report["signed_in"], false);
}

TEST_F(PanelInWebKitTest, AHostOutsideTheDemoCannotBeReached) {
  WebKitWebView* view = make_view("");
  bool failed = false;
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer flag) {
                     *static_cast<bool*>(flag) = true;
                     // TRUE marks the signal as handled, so WebKit does not load its own error
                     // page.
                     return TRUE;
                   }),
                   &failed);
  webkit_web_view_load_uri(view, "https://example.com/");
  EXPECT_TRUE(spin_until([&] { return failed; }));
  auto entries = platform().log().entries();
  ASSERT_FALSE(entries.empty());
  // The refused CONNECT is the first thing this platform sees, so it is entry 0.
  EXPECT_EQ(entries[0]["host"], "example.com");
  EXPECT_EQ(entries[0]["allowed"], false);
}

}  // namespace
}  // namespace tq::testing
