// The command channel in real WebKit pages: attribution, the access check,
// forgery attempts, sub-frames, init scripts, local content and events.
#include <brotli/encode.h>

#include "harness.h"
#include "platform/json/json.h"

namespace tq::shell::testing {
namespace {

// Runs scripts inside loaded pages that call commands over the channel, and compares what comes
// back as text. A call goes from the page's invoke() through the access check to the handler, by
// default echo(), whose JSON reply states the window, address and arguments the native side saw.
// ChannelTest holds the page server and data folder, and build() joins them to an application. The
// tests act inside run_steps() and wait for a page to load before evaluating anything in it,
// because a script runs in whatever document the window shows at that moment.
const std::vector<std::string> kCommands = {"echo", "plugin:event|listen", "plugin:event|emit",
                                            "plugin:event|unlisten"};

// Replies with what the channel attributed the call to.
bool echo(CommandRequest& request) {
  // False leaves the command unclaimed; true goes with the single reply sent below.
  if (request.command != "echo") return false;
  // A request without a window is reported with an empty label rather than dereferenced.
  json::Value got = {{"window", request.window ? request.window->label() : ""},
                     {"page", request.page_url},
                     {"local", request.local_content}};
  if (const auto* args = std::get_if<json::Value>(&request.args)) got["args"] = *args;
  // Raw bytes are listed as numbers, since JSON has no byte type: the bytes 0 and 255 become
  // [0,255]. A request carries either JSON or bytes, so only one of "args" and "bytes" is filled
  // in.
  if (const auto* bytes = std::get_if<Bytes>(&request.args)) {
    got["bytes"] = json::Value::array();
    for (std::uint8_t b : *bytes) got["bytes"].push_back(b);
  }
  request.reply(got);
  return true;
}

// Calls `command` from the page and gives "ok:<reply JSON>" or "err:<text>".
std::string invoke_from_page(const Window& window, const std::string& args_js,
                             const std::string& command = "echo") {
  // args_js is pasted in as JavaScript source, not as JSON, which is what lets a caller pass new
  // Uint8Array(...). The command lands between single quotes and must not contain one. The catch
  // turns a rejected promise into text, so refusals can be compared like replies.
  return page_eval(window, "try { const r = await window.__TQ_SHELL__.core.invoke('" + command +
                               "', " + args_js +
                               "); return 'ok:' + JSON.stringify(r); } catch (e) { return 'err:' + e; }");
}

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() {
    server_.page("/top", "<!doctype html><title>top</title><p>top page");
    // default-src 'none' also covers connections, so fetch is blocked on this page, while inline
    // scripts stay allowed.
    server_.page(
        "/strict",
        "<!doctype html><meta http-equiv=Content-Security-Policy "
        "content=\"default-src 'none'; script-src 'unsafe-inline'\"><title>strict</title>");
    // Both frames load the same path and differ only in host, so a difference in outcome comes
    // from the origin.
    server_.page("/frame-host", "<!doctype html><iframe id=f src='" +
                                    server_.url("app.localhost", "/child") +
                                    "'></iframe><iframe id=g src='" +
                                    server_.url("other.localhost", "/child") + "'></iframe>");
    // The child calls as soon as it is parsed and posts the outcome to its parent as {ok: reply}
    // or {err: text}.
    server_.page("/child",
                 "<!doctype html><script>"
                 "window.__TQ_SHELL__.core.invoke('echo', {from: 'child'})"
                 ".then(r => parent.postMessage({ok: r}, '*'), e => parent.postMessage({err: e}, '*'));"
                 "</script>");
  }
  std::expected<App, Error> build(AppContext context, CommandHandler handler = echo) {
    Builder builder(gtk_backend());
    builder.command_handler(std::move(handler)).network_overrides(server_.overrides(data_));
    return builder.build(std::move(context));
  }
  // The server and the folder are fixture members, so they outlive the application that each test
  // keeps as a local variable.
  PageServer server_;
  tq::testing::TempFolder data_;
};

TEST_F(ChannelTest, CallsAreAttributedAndCheckedByLabelAndOrigin) {
  auto app = build(context_for(server_, kCommands));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    // main and game load the same address and differ only in label, so the refusal of game below
    // must come from its label.
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    Window game =
        *shell.build_window(window_at("tamvo-game", server_.url("app.localhost", "/top")));
    Window other =
        *shell.build_window(window_at("tamvo-battle-1", server_.url("other.localhost", "/top")));
    for (const Window* w : {&main, &game, &other})
      ASSERT_TRUE(wait_for(*w, "document.title === 'top'"));

    std::string admitted = invoke_from_page(main, "{a: [1, 'two']}");
    ASSERT_TRUE(admitted.starts_with("ok:")) << admitted;
    // Skips the "ok:" prefix to leave the reply's JSON.
    auto got = json::Value::parse(admitted.substr(3));
    EXPECT_EQ(got["window"], "main");
    EXPECT_EQ(got["page"], server_.url("app.localhost", "/top"));
    EXPECT_EQ(got["args"], json::Value::parse(R"({"a":[1,"two"]})"));

    EXPECT_EQ(invoke_from_page(game, "{}"), "err:Command echo not allowed by ACL");
    // The same host over plain http.
    httplib::Server plain;
    plain.Get("/top", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!doctype html><title>top</title>", "text/html");
    });
    // The port is known before the listening thread starts, so the address below can be built at
    // once.
    int plain_port = plain.bind_to_any_port("127.0.0.1");
    std::thread plain_thread([&plain] { plain.listen_after_bind(); });
    ASSERT_TRUE(main.navigate("http://app.localhost:" + std::to_string(plain_port) + "/top"));
    // The previous page has the title "top" too, so the protocol is checked as well; the title
    // alone could match before the navigation has happened.
    EXPECT_TRUE(wait_for(main, "location.protocol === 'http:' && document.title === 'top'"));
    EXPECT_EQ(invoke_from_page(main, "{}"), "err:Command echo not allowed by ACL");
    // stop() is what makes listen_after_bind return. Joining first would wait for ever.
    plain.stop();
    plain_thread.join();
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "location.protocol === 'https:' && document.title === 'top'"));
    EXPECT_EQ(invoke_from_page(other, "{}"), "err:Command echo not allowed by ACL");
    // Here the window and the origin are the admitted ones, and only the command is absent from
    // kCommands.
    EXPECT_EQ(invoke_from_page(main, "{}", "tamvo_nothing"),
              "err:Command tamvo_nothing not allowed by ACL");

    // The values sit on the edges of a byte: if 128 and 255 were read as signed they would come
    // back as -128 and -1.
    std::string bytes = invoke_from_page(main, "new Uint8Array([0, 1, 127, 128, 255])");
    ASSERT_TRUE(bytes.starts_with("ok:")) << bytes;
    EXPECT_EQ(json::Value::parse(bytes.substr(3))["bytes"],
              json::Value::parse("[0,1,127,128,255]"));
  });
}

TEST_F(ChannelTest, PageScriptsCannotForgeTheSenderOrReachTheHandler) {
  auto app = build(context_for(server_, kCommands));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));

    // The native handler lives in the isolated world only.
    EXPECT_EQ(page_eval(main,
                        "return String(typeof window.webkit === 'undefined' || "
                        "!window.webkit.messageHandlers || "
                        "!window.webkit.messageHandlers.tqShellChannel);"),
              "true");
    // The global cannot be replaced.
    EXPECT_EQ(page_eval(main,
                        "const before = window.__TQ_SHELL__; try { window.__TQ_SHELL__ = {}; } "
                        "catch (e) {} return String(window.__TQ_SHELL__ === before);"),
              "true");
    // A faked address in the page's world does not reach the isolated half.
    std::string forged = page_eval(
        main,
        "Object.defineProperty(document, 'URL', {get: () => 'https://app.localhost/forged'});"
        "history.replaceState(null, '', '/top?after');"
        "const r = await window.__TQ_SHELL__.core.invoke('echo', {}); return r.page;");
    // replaceState really changes the address, while the redefined document.URL only claims to.
    // The reply must follow the first and ignore "/forged".
    EXPECT_EQ(forged, server_.url("app.localhost", "/top?after"));
    // Faked channel events: a second hello, a call on the document, patched built-ins.
    std::string fake = page_eval(
        main,
        "const node = document.createElement('x');"
        "let got = 0; node.addEventListener('tq-shell-reply', () => got++);"
        "document.dispatchEvent(new MouseEvent('tq-shell-hello', {relatedTarget: node}));"
        "node.dispatchEvent(new CustomEvent('tq-shell-call', {detail: '1\\n{\"cmd\":\"echo\"}'}));"
        "EventTarget.prototype.dispatchEvent = () => true;"
        "const r = await window.__TQ_SHELL__.core.invoke('echo', {k: 1});"
        "await new Promise(res => setTimeout(res, 200));"
        "return got + ':' + JSON.stringify(r.args);");
    // The 0 shows that the node offered in the fake hello received no reply, even after the 200 ms
    // wait. The arguments show that a proper call still works after the page has replaced
    // dispatchEvent.
    EXPECT_EQ(fake, "0:{\"k\":1}");
  });
}

TEST_F(ChannelTest, LargeCallsKeepTheirAttributionAndChecks) {
  auto app = build(context_for(server_, kCommands));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    Window game =
        *shell.build_window(window_at("tamvo-game", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    ASSERT_TRUE(wait_for(game, "document.title === 'top'"));

    // "é" takes two bytes in UTF-8, so the text is 600000 bytes long but has length 300000 in
    // JavaScript. Bytes decoded one by one as characters would double the length and fail the
    // comparison.
    std::string big = page_eval(main,
                                "const r = await window.__TQ_SHELL__.core.invoke('echo', "
                                "{text: 'é'.repeat(300000)});"
                                "return r.page + '|' + r.window + '|' + r.args.text.length + '|' + "
                                "(r.args.text === 'é'.repeat(300000));");
    EXPECT_EQ(big, server_.url("app.localhost", "/top") + "|main|300000|true");
    // The access check must hold for large calls exactly as it does for small ones.
    EXPECT_EQ(invoke_from_page(game, "{text: 'x'.repeat(300000)}"),
              "err:Command echo not allowed by ACL");
    // 255 never occurs in valid UTF-8, so a detour through text would damage the data. Reading
    // index 99999 checks the far end as well.
    std::string bytes = page_eval(main,
                                  "const r = await window.__TQ_SHELL__.core.invoke('echo', "
                                  "new Uint8Array(100000).fill(255));"
                                  "return r.bytes.length + ':' + r.bytes[99999];");
    EXPECT_EQ(bytes, "100000:255");

    // A page that posts to the channel itself has no token to show.
    std::string forged =
        page_eval(main,
                  "const body = 'guess\\n1https://app.localhost/\\n' + JSON.stringify({cmd: "
                  "'echo', args: {}});"
                  "try { const r = await fetch('tq-channel://call/', {method: 'POST', body});"
                  "return 'answered:' + r.status; } catch (e) { return 'refused'; }");
    // The fetch itself has to fail. Even an error status would give "answered:" and count as a
    // reply.
    EXPECT_EQ(forged, "refused");
    // Nothing the page can read names the token.
    EXPECT_EQ(page_eval(main,
                        "const names = performance.getEntriesByType('resource').map(e => e.name);"
                        "return String(names.some(n => /[0-9a-f]{32}/.test(n)));"),
              "false");

    // A page whose policy forbids connections still gets its large calls
    // through (over the message path if need be).
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/strict")));
    ASSERT_TRUE(wait_for(main, "document.title === 'strict'"));
    EXPECT_EQ(page_eval(main,
                        "const r = await window.__TQ_SHELL__.core.invoke('echo', "
                        "{text: 'x'.repeat(200000)});"
                        "return String(r.args.text.length);"),
              "200000");
    // typeof gives "undefined" for an undeclared name instead of throwing, so this can be asked
    // directly.
    EXPECT_EQ(page_eval(main, "return typeof window.__tqShellToken;"), "undefined");
  });
}

TEST_F(ChannelTest, ACallWhosePageHasGoneIsStillAnsweredOnce) {
  // Atomic because the task counts and the test step polls. It is declared before the application,
  // so it outlives the handler that refers to it.
  std::atomic<int> replies = 0;
  auto app = build(context_for(server_, kCommands), [&replies](CommandRequest& request) {
    if (request.command != "echo") return false;
    // The shell is taken out first, because the request is moved into the task in the same
    // expression that calls run_task.
    Shell shell = request.shell;
    shell.run_task([request = std::move(request), &replies]() mutable {
      // Leaves time for the test to navigate away, so the reply meets a page that is already gone.
      std::this_thread::sleep_for(700ms);
      request.reply("late");
      // Counted after reply() has returned, so a count of 1 shows that answering a vanished page
      // neither blocks nor throws.
      ++replies;
    });
    return true;
  });
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    // The promise is not awaited, so page_eval returns while the call is still pending.
    page_eval(main, "window.__TQ_SHELL__.core.invoke('echo', {}); return '';");
    // The query makes the new document distinguishable from the old one, which has the same path
    // and title.
    ASSERT_TRUE(main.navigate(server_.url("app.localhost", "/top?next")));
    ASSERT_TRUE(eventually([&] { return replies.load() == 1; }));
    ASSERT_TRUE(wait_for(main, "location.search === '?next'"));
    // A fresh call goes through the same slow handler and gets its own answer, so the abandoned
    // one has not upset the channel.
    EXPECT_EQ(invoke_from_page(main, "{}"), "ok:\"late\"");
  });
}

TEST_F(ChannelTest, SubFramesAreAttributedToTheirOwnAddress) {
  auto app = build(context_for(server_, kCommands));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    WindowOptions options = window_at("main", server_.url("app.localhost", "/frame-host"));
    // A counter rather than a flag, so a second run in the same document would show as 2. Frame f
    // has the top page's origin, which is why its window can be read further down; reading g's
    // would throw.
    options.init_scripts = {"window.__INIT = (window.__INIT || 0) + 1;"};
    Window main = *shell.build_window(options);
    ASSERT_TRUE(wait_for(main, "document.getElementById('g')"));
    // Collects the children's messages, checking up to 100 times at 100 ms intervals, about 10
    // seconds, and stops early once both are in.
    std::string results =
        page_eval(main,
                  "const got = []; window.addEventListener('message', e => got.push(e.data));"
                  "for (let i = 0; i < 100 && got.length < 2; i++) await new Promise(r => "
                  "setTimeout(r, 100));"
                  "return JSON.stringify(got);");
    auto got = json::Value::parse(results);
    ASSERT_EQ(got.size(), 2u) << results;
    // The frames finish in no fixed order, so the outcomes are compared as a set: the page address
    // for an admitted call, the error text for a refused one.
    std::set<std::string> outcomes;
    for (auto& m : got) {
      outcomes.insert(m.contains("ok") ? m["ok"]["page"].get<std::string>()
                                       : m["err"].get<std::string>());
    }
    EXPECT_TRUE(outcomes.contains(server_.url("app.localhost", "/child"))) << results;
    EXPECT_TRUE(outcomes.contains("Command echo not allowed by ACL")) << results;

    // Init scripts run in the top frame only.
    EXPECT_EQ(page_eval(main,
                        "return String(window.__INIT) + ':' + "
                        "String(document.getElementById('f').contentWindow.__INIT);"),
              "1:undefined");
  });
}

std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  // size goes in as the buffer's capacity and comes out as the compressed length, to which the
  // buffer is then cut.
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        out.data());
  out.resize(size);
  return out;
}

TEST_F(ChannelTest, LocalContentIsServedAndCheckedAsLocal) {
  // Static storage keeps the compressed bytes alive until the program ends, whatever the assets
  // hold on to.
  static const auto page = brotli("<!doctype html><title>stub</title><p id=p>local stub");
  AppContext context = context_for(server_, kCommands);
  context.assets = EmbeddedAssets({{"/index.html", {page, "text/html"}}});
  auto app = build(std::move(context));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    WindowOptions options;
    options.label = "main";
    options.content = LocalPage{"index.html"};
    Window main = *shell.build_window(options);
    ASSERT_TRUE(wait_for(main, "document.getElementById('p')"));
    EXPECT_EQ(page_eval(main, "return document.getElementById('p').textContent;"), "local stub");
    std::string reply = invoke_from_page(main, "{}");
    ASSERT_TRUE(reply.starts_with("ok:")) << reply;
    auto got = json::Value::parse(reply.substr(3));
    // Local content has no web origin to match, so the call is admitted as local and the reply has
    // to say so.
    EXPECT_EQ(got["local"], true);
    EXPECT_EQ(got["page"], "tq://localhost/index.html");
    EXPECT_EQ(main.current_url().value(), "tq://localhost/index.html");
  });
}

TEST_F(ChannelTest, EventsReachPageListeners) {
  auto app = build(context_for(server_, kCommands));
  ASSERT_TRUE(app) << app.error().text;
  run_steps(*app, [&](Shell shell) {
    Window main = *shell.build_window(window_at("main", server_.url("app.localhost", "/top")));
    ASSERT_TRUE(wait_for(main, "document.title === 'top'"));
    std::string id =
        page_eval(main,
                  "window.got = [];"
                  "const id = await window.__TQ_SHELL__.events.on('tamvo://update-progress', "
                  "(payload, name) => window.got.push([name, payload]));"
                  "return String(id);");
    // The first listener registered in this page gets the number 1; the script returns it as text.
    EXPECT_EQ(id, "1");
    ASSERT_TRUE(
        shell.emit("tamvo://update-progress", {{"received", 3}, {"total", 4}, {"percent", 75}}));
    // A successful emit does not mean the page has run its listener yet, so the test waits for the
    // entry to appear.
    ASSERT_TRUE(wait_for(main, "window.got.length === 1"));
    // The keys come back in alphabetical order although emit was given "received" first, and the
    // expected text is written to match. The listener receives the payload first and the name
    // second, and the script stores them the other way round.
    EXPECT_EQ(page_eval(main, "return JSON.stringify(window.got[0]);"),
              R"(["tamvo://update-progress",{"percent":75,"received":3,"total":4}])");
  });
}

}  // namespace
}  // namespace tq::shell::testing
