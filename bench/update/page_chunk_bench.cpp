// The update chunk path from a real page: 64 KiB and 1 MiB pieces of
// installer bytes, as base64 text, sent by window.__TQ_SHELL__.core.invoke
// to tamvo_update_chunk (access check, argument taking, own-page guard,
// decode, append, progress event) against the same text posted to a bare
// GTK + WebKit message handler that reads it and replies (step 4's message
// path). The page is the demo platform's, on the panel host, so the guard
// passes.
//
// As in the channel benchmark, each call is timed natively as the gap
// between two consecutive arrivals of a page that calls in strict sequence.
//
//   tools/x-session build/bench/bench/update/update_page_chunk_bench
#include <gtk/gtk.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "demo/demo_platform.h"
#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "platform/shell/page_interface.h"
#include "src/update/update_commands.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kPagePath[] = "/app/bench";

// Pieces per size; the first arrival only starts the clock.
const std::map<std::size_t, int> kCalls = {{64 * 1024, 200}, {1024 * 1024, 30}};

std::string page_html(const std::string& call) {
  std::string sizes;
  for (const auto& [size, calls] : kCalls) sizes += fmt::format("[{}, {}],", size, calls + 1);
  return "<!doctype html><script>(async () => {"
         "  const CALL = " +
         call +
         ";"
         "  await CALL('tamvo_update_begin', {filename: 'bench.deb'});"
         "  for (const [size, calls] of [" +
         sizes +
         "]) {"
         "    const bytes = new Uint8Array(size);"
         "    for (let i = 0; i < size; i++) bytes[i] = (i * 2654435761) >>> 24;"
         "    let binary = '';"
         "    for (let i = 0; i < size; i += 0x8000)"
         "      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));"
         "    const data = btoa(binary);"
         "    for (let i = 0; i < calls; i++) await CALL('tamvo_update_chunk', {data, size});"
         "  }"
         "  await CALL('done', {});"
         "})();</script>";
}

struct Samples {
  std::map<std::size_t, std::vector<Clock::time_point>> arrivals;
  // Decoded MiB per second: piece size over the median gap.
  double mib_per_s(std::size_t size) const {
    const auto& at = arrivals.at(size);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < at.size(); ++i) {
      gaps.push_back(std::chrono::duration<double>(at[i] - at[i - 1]).count());
    }
    if (gaps.empty()) return 0;
    std::ranges::sort(gaps);
    return double(size) / (1 << 20) / gaps[gaps.size() / 2];
  }
};

// ---- bare GTK + WebKit: one world, the handler reads the text -----------------

struct Bare {
  Samples samples;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
};

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  const auto now = Clock::now();
  JSCValue* kind_value = jsc_value_object_get_property(message, "kind");
  gchar* kind = jsc_value_to_string(kind_value);
  const std::string kind_text = kind;
  g_free(kind);
  g_object_unref(kind_value);
  JSCValue* args = jsc_value_object_get_property(message, "args");
  gchar* args_json = jsc_value_to_json(args, 0);
  g_free(args_json);
  if (kind_text == "tamvo_update_chunk") {
    JSCValue* size = jsc_value_object_get_property(args, "size");
    bare->samples.arrivals[std::size_t(jsc_value_to_double(size))].push_back(now);
    g_object_unref(size);
  }
  g_object_unref(args);
  if (kind_text == "done") g_main_loop_quit(bare->loop);
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

Samples run_bare() {
  Bare bare;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench",
                   G_CALLBACK(on_bare_message), &bare);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  const std::string html =
      page_html("(kind, args) => window.webkit.messageHandlers.bench.postMessage({kind, args})");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://bench.localhost/");
  g_main_loop_run(bare.loop);
  gtk_widget_destroy(window);
  g_object_unref(context);
  g_object_unref(content);
  return std::move(bare.samples);
}

// ---- the page on the panel host, through the facility and the body ------------

Samples run_shell(tq::demo::DemoPlatform& platform) {
  auto backend = tq::shell::load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) {
    fmt::print(stderr, "{}\n", backend.error());
    std::exit(1);
  }
  platform.pages().put(kPagePath,
                       {"text/html; charset=utf-8",
                        page_html("(kind, args) => window.__TQ_SHELL__.core.invoke(kind, args)")});
  Samples samples;
  tq::shell::AppContext context;
  context.config.identity.identifier = "io.tamvo.desktop.bench";
  context.check_app_commands = false;  // the baseline has no check either; the core one still runs
  context.page_interface_scripts = {tq::shell::page_interface_script()};
  tq::shell::Builder builder(*backend);
  tq::shell::NetworkOverrides network;
  network.proxy_url = fmt::format("http://127.0.0.1:{}", *platform.proxy_port());
  network.pinned_leaves = {{"app.tamvo.example", platform.certificates().leaf_pem}};
  builder.network_overrides(network);
  builder.command_handler([&samples](tq::shell::CommandRequest& request) {
    if (request.command == "done") {
      request.reply(nullptr);
      (void)request.shell.exit(0);
    } else if (request.command == "tamvo_update_begin") {
      tq::update::tamvo_update_begin(request);
    } else if (request.command == "tamvo_update_chunk") {
      const auto now = Clock::now();
      const auto& args = std::get<tq::json::Value>(request.args);
      samples.arrivals[args.at("size").get<std::size_t>()].push_back(now);
      tq::update::tamvo_update_chunk(request);
    } else {
      return false;
    }
    return true;
  });
  builder.setup([](tq::shell::Shell& shell) -> tq::shell::Status {
    tq::shell::WindowOptions options;
    options.label = "main";
    options.content = tq::shell::ExternalUrl{std::string("https://app.tamvo.example") + kPagePath};
    auto built = shell.build_window(options);
    if (!built) return std::unexpected(built.error());
    return {};
  });
  auto app = builder.build(std::move(context));
  if (!app) {
    fmt::print(stderr, "{}\n", app.error().text);
    std::exit(1);
  }
  (void)app->run_until_exit();
  return samples;
}

}  // namespace

int main() {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  // The installer pieces go to a folder of this run.
  std::string pattern = (std::filesystem::temp_directory_path() / "tq-bench.XXXXXX").string();
  const std::filesystem::path temp = ::mkdtemp(pattern.data());
  setenv("TMPDIR", temp.c_str(), 1);

  auto platform = tq::demo::DemoPlatform::start({.port = 0, .hosts = {}, .with_proxy = true});
  if (!platform) {
    fmt::print(stderr, "{}\n", platform.error());
    return 1;
  }
  gtk_init(nullptr, nullptr);
  // Alternating rounds, so that a slow spell of the machine hits both
  // paths alike; each figure is the median of its rounds.
  constexpr int kRounds = 5;
  std::map<std::size_t, std::vector<double>> bare, page;
  fmt::print("{:<6} {:<8} {:>12} {:>12}\n", "round", "piece", "bare MiB/s", "page MiB/s");
  for (int round = 0; round < kRounds; ++round) {
    const Samples b = run_bare();
    const Samples p = run_shell(**platform);
    for (const auto& [size, calls] : kCalls) {
      bare[size].push_back(b.mib_per_s(size));
      page[size].push_back(p.mib_per_s(size));
      fmt::print("{:<6} {:<8} {:>12.1f} {:>12.1f}\n", round, fmt::format("{} KiB", size / 1024),
                 bare[size].back(), page[size].back());
    }
  }
  std::filesystem::remove_all(temp);

  auto median = [](std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
  };
  for (const auto& [size, calls] : kCalls) {
    const double b = median(bare[size]), p = median(page[size]);
    fmt::print("{} KiB medians: bare {:.1f} MiB/s, page {:.1f} MiB/s, ratio {:.2f} (goal >= 1.0)\n",
               size / 1024, b, p, p / b);
  }
}
