// Round-trip latency (p50/p99 over 1,000 calls) and 1 MiB text throughput:
// a bare GTK + WebKit page with a script message handler that replies (no
// access check, one world) against the same page calling a trivial command
// through window.__TQ_SHELL__.core.invoke.
//
// Each round trip is timed natively, as the gap between two consecutive
// arrivals of a page that calls in a strict sequence: that gap is one whole
// reply-to-next-call cycle, and needs no page clock (WebKit coarsens it).
//
//   tools/x-session build/release/bench/shell/shell_channel_bench
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "platform/shell/page_interface.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCalls = 1000;
constexpr int kLargeCalls = 20;
constexpr std::size_t kLarge = 1 << 20;

// The page loop; CALL(args) is the round trip under test.
std::string page_script(const std::string& call) {
  return "<!doctype html><script>(async () => {"
         "  const CALL = " +
         call +
         ";"
         "  for (let i = 0; i < " +
         std::to_string(kCalls + 1) +
         "; i++) await CALL('small', {i});"
         "  const big = 'x'.repeat(" +
         std::to_string(kLarge) +
         ");"
         "  for (let i = 0; i < " +
         std::to_string(kLargeCalls + 1) +
         "; i++) await CALL('large', {text: big});"
         "  await CALL('done', {});"
         "})();</script>";
}

struct Samples {
  std::vector<Clock::time_point> small, large;
  void arrive(std::string_view kind) { (kind == "small" ? small : large).push_back(Clock::now()); }
  static std::vector<double> gaps_ms(const std::vector<Clock::time_point>& at) {
    std::vector<double> gaps;
    for (std::size_t i = 1; i < at.size(); ++i) {
      gaps.push_back(std::chrono::duration<double, std::milli>(at[i] - at[i - 1]).count());
    }
    std::sort(gaps.begin(), gaps.end());
    return gaps;
  }
  static double percentile(const std::vector<double>& sorted, double p) {
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, std::size_t(p * sorted.size()))];
  }
  struct Result {
    double p50, p99, mib_per_s;
  };
  Result result() const {
    auto round_trips = gaps_ms(small);
    auto big = gaps_ms(large);
    return {percentile(round_trips, 0.50), percentile(round_trips, 0.99),
            1000.0 / percentile(big, 0.50)};
  }
};

// ---- bare GTK + WebKit: one world, the handler reads the arguments -----------

struct Bare {
  Samples samples;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
};

gboolean on_bare_message(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto* bare = static_cast<Bare*>(data);
  JSCValue* kind_value = jsc_value_object_get_property(message, "kind");
  gchar* kind = jsc_value_to_string(kind_value);
  std::string kind_text = kind;
  g_free(kind);
  g_object_unref(kind_value);
  // A real handler reads its arguments: take them as JSON text, as the
  // facility's channel does.
  JSCValue* args = jsc_value_object_get_property(message, "args");
  gchar* args_json = jsc_value_to_json(args, 0);
  g_free(args_json);
  g_object_unref(args);
  if (kind_text == "done") {
    g_main_loop_quit(bare->loop);
  } else {
    bare->samples.arrive(kind_text);
  }
  JSCValue* answer = jsc_value_new_null(jsc_value_get_context(message));
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

Samples::Result run_bare() {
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
  std::string html =
      page_script("(kind, args) => window.webkit.messageHandlers.bench.postMessage({kind, args})");
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "https://bench.localhost/");
  g_main_loop_run(bare.loop);
  gtk_widget_destroy(window);
  g_object_unref(context);
  g_object_unref(content);
  return bare.samples.result();
}

// ---- the same page through the facility ---------------------------------------

Samples::Result run_shell(const std::string& html) {
  auto backend = tq::shell::load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) {
    fmt::print(stderr, "{}\n", backend.error());
    std::exit(1);
  }
  static std::string page;
  page = html;
  Samples samples;
  tq::shell::AppContext context;
  context.config.identity.identifier = "io.tamvo.desktop.bench";
  context.check_app_commands = false;  // the baseline has no check either; the core one still runs
  context.page_interface_scripts = {tq::shell::page_interface_script()};
  tq::shell::Builder builder(*backend);
  builder.command_handler([&samples](tq::shell::CommandRequest& request) {
    if (request.command == "done") {
      request.reply(nullptr);
      (void)request.shell.exit(0);
      return true;
    }
    samples.arrive(request.command);
    request.reply(nullptr);
    return true;
  });
  builder.setup([](tq::shell::Shell& shell) -> tq::shell::Status {
    tq::shell::WindowOptions options;
    options.label = "main";
    options.content = tq::shell::ExternalUrl{
        "data:text/html," + std::string(g_uri_escape_string(page.c_str(), nullptr, FALSE))};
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
  return samples.result();
}

}  // namespace

int main() {
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(nullptr, nullptr);
  // Rounds alternate between the two paths so that a busy machine weighs on
  // both alike; each figure is the median of its rounds.
  constexpr int kRounds = 5;
  std::vector<Samples::Result> bare, shell;
  fmt::print("{:<6} {:<7} {:>8} {:>8} {:>12}\n", "round", "path", "p50 ms", "p99 ms",
             "1 MiB MiB/s");
  for (int round = 0; round < kRounds; ++round) {
    bare.push_back(run_bare());
    shell.push_back(
        run_shell(page_script("(kind, args) => window.__TQ_SHELL__.core.invoke(kind, args)")));
    for (auto [name, r] : {std::pair{"bare", bare.back()}, std::pair{"invoke", shell.back()}}) {
      fmt::print("{:<6} {:<7} {:>8.3f} {:>8.3f} {:>12.1f}\n", round, name, r.p50, r.p99,
                 r.mib_per_s);
    }
  }
  auto median = [](const std::vector<Samples::Result>& results, double Samples::Result::*field) {
    std::vector<double> values;
    for (const auto& r : results) values.push_back(r.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  double bare_p50 = median(bare, &Samples::Result::p50);
  double shell_p50 = median(shell, &Samples::Result::p50);
  double bare_mib = median(bare, &Samples::Result::mib_per_s);
  double shell_mib = median(shell, &Samples::Result::mib_per_s);
  fmt::print(
      "medians: p50 bare {:.3f} ms, invoke {:.3f} ms; 1 MiB bare {:.1f} MiB/s, invoke "
      "{:.1f} MiB/s\n",
      bare_p50, shell_p50, bare_mib, shell_mib);
  fmt::print("p50 ratio {:.2f} (goal <= 1.2), 1 MiB throughput ratio {:.2f} (goal >= 1.0)\n",
             shell_p50 / bare_p50, shell_mib / bare_mib);
}
