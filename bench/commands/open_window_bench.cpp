// From a page's tamvo_open_window call to the new window's first finished
// load of a small page, against bare GTK + WebKit opening a second window on
// the same page in the same way (one web context with a persistent store,
// the same proxy and pinned leaf). Several runs; medians in milliseconds.
//
//   open_window_bench product|bare [RUNS]    (under tools/x-session)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "tests/shell/shell/harness.h"
#include "tests/shell/window_commands/platform_hosts.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kPanelPage[] = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";
constexpr char kSmallPage[] = "<!doctype html><title>battle</title><p>a small page";

std::string run_url(int run) {
  return "https://app.tamvo.example/battle?run=" + std::to_string(run);
}

// The first FINISHED load of a given address, seen for every web view of
// the process through an emission hook.
struct FinishWatch {
  std::mutex mutex;
  std::string url;
  Clock::time_point started;
  std::optional<Clock::duration> took;

  void expect(std::string address, Clock::time_point start) {
    std::lock_guard lock(mutex);
    url = std::move(address);
    started = start;
    took.reset();
  }
  void start_clock() {
    std::lock_guard lock(mutex);
    started = Clock::now();
  }
  std::optional<Clock::duration> result() {
    std::lock_guard lock(mutex);
    return took;
  }

  static gboolean on_load_changed(GSignalInvocationHint*, guint count, const GValue* values,
                                  gpointer data) {
    auto* self = static_cast<FinishWatch*>(data);
    if (count < 2 || g_value_get_enum(&values[1]) != WEBKIT_LOAD_FINISHED) return TRUE;
    auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
    const char* uri = webkit_web_view_get_uri(view);
    std::lock_guard lock(self->mutex);
    if (!self->took && uri != nullptr && self->url == uri)
      self->took = Clock::now() - self->started;
    return TRUE;
  }
  void install() {
    // Signals of a type exist once its class does.
    g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
    g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0,
                               on_load_changed, this, nullptr);
  }
};

double median_ms(std::vector<Clock::duration> runs) {
  std::sort(runs.begin(), runs.end());
  const auto mid = runs[runs.size() / 2];
  return std::chrono::duration<double, std::milli>(mid).count();
}

FinishWatch watch;

// The window shell with the product's context and window commands.
int product(tq::app::testing::PlatformHosts& hosts, int runs) {
  tq::testing::TempFolder data;
  tq::shell::Builder builder(tq::shell::testing::gtk_backend());
  builder
      .command_handler([](tq::shell::CommandRequest& request) {
        if (request.command == "tamvo_open_window") watch.start_clock();
        return tq::app::testing::test_dispatch(request);
      })
      .network_overrides(hosts.overrides(data));
  auto app = builder.build(tq::app::testing::product_context());
  if (!app) return std::fprintf(stderr, "%s\n", app.error().text.c_str()), 1;
  std::vector<Clock::duration> times;
  tq::shell::testing::run_steps(*app, [&](tq::shell::Shell shell) {
    auto main = shell.build_window(tq::shell::testing::window_at("main", kPanelPage));
    if (!main || !tq::shell::testing::wait_for(*main, "window.__TQ_SHELL__")) return;
    watch.install();
    for (int run = 0; run < runs; ++run) {
      const std::string label = "tamvo-battle-" + std::to_string(run);
      watch.expect(run_url(run), Clock::now());
      tq::shell::testing::page_eval(*main,
                                    "window.__TQ_SHELL__.core.invoke('tamvo_open_window', "
                                    "{url: '" +
                                        run_url(run) + "', label: '" + label + "'}); return '';");
      if (!tq::shell::testing::eventually([&] { return watch.result().has_value(); }, 10s)) break;
      times.push_back(*watch.result());
      if (auto opened = shell.window(label)) (void)opened->close();
      std::this_thread::sleep_for(100ms);
    }
  });
  if (times.empty()) return std::fprintf(stderr, "no run finished\n"), 1;
  std::printf("product: median %.1f ms over %zu runs\n", median_ms(times), times.size());
  return 0;
}

// Bare GTK + WebKit: a first window on the panel page, then a second one per
// run on the small page.
int bare(tq::app::testing::PlatformHosts& hosts, int runs) {
  if (!gtk_init_check(nullptr, nullptr)) return std::fprintf(stderr, "no display\n"), 1;
  tq::testing::TempFolder data;
  const auto net = hosts.overrides(data);
  WebKitWebsiteDataManager* manager =
      webkit_website_data_manager_new("base-data-directory", net.data_dir->c_str(),
                                      "base-cache-directory", net.cache_dir->c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  WebKitNetworkProxySettings* proxy =
      webkit_network_proxy_settings_new(net.proxy_url->c_str(), nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         proxy);
  webkit_network_proxy_settings_free(proxy);
  g_object_unref(manager);
  for (const auto& leaf : net.pinned_leaves) {
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_pem(leaf.certificate_pem.c_str(), -1, nullptr);
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, leaf.host.c_str());
    g_object_unref(certificate);
  }
  auto open = [&](const std::string& url, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    return window;
  };
  auto spin_until = [](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, TRUE);
    return done();
  };
  watch.install();
  watch.expect(kPanelPage, Clock::now());
  GtkWidget* first = open(kPanelPage, 1280, 800);
  if (!spin_until([] { return watch.result().has_value(); }, 20s)) return 1;
  std::vector<Clock::duration> times;
  // Wakes the loop now and then, so the time checks run.
  g_timeout_add(
      20, [](gpointer) -> gboolean { return TRUE; }, nullptr);
  for (int run = 0; run < runs; ++run) {
    watch.expect(run_url(run), Clock::now());
    GtkWidget* second = open(run_url(run), 1280, 800);
    if (!spin_until([] { return watch.result().has_value(); }, 10s)) break;
    times.push_back(*watch.result());
    gtk_widget_destroy(second);
    spin_until([] { return false; }, 100ms);
  }
  gtk_widget_destroy(first);
  g_object_unref(context);
  if (times.empty()) return std::fprintf(stderr, "no run finished\n"), 1;
  std::printf("bare: median %.1f ms over %zu runs\n", median_ms(times), times.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "product";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
  tq::app::testing::PlatformHosts hosts;
  hosts.page("/app/tessolin", "<!doctype html><title>panel</title><p>panel");
  hosts.page("/battle", kSmallPage);
  if (mode == "bare") return bare(hosts, runs);
  return product(hosts, runs);
}
