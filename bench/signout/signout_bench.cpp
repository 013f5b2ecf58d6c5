// From a sign-out written by another process to the main window's wall page
// finished loading: `tessolin --tamvo-signout` writes the stamp, the watch
// thread of this process notices it, clears the window's data and sends it
// to the panel; the time runs from the stamp file's write time to the
// webview's NavigationCompleted. The runs start at spread-out points of the
// watch's period. Prints every run, the median and the worst case.
//
// Run it through bench/signout/run.sh (a display and a private keyring).

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "demo/demo_platform.h"
#include "platform/shell/backend_loader.h"
#include "platform/shell/builder.h"
#include "platform/shell/page_interface.h"
#include "platform/webview2/webview2.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"
#include "src/main/panel_url.h"
#include "src/signin/signin_switch.h"
#include "src/signin/signout_watch.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono;
using namespace tq;

constexpr int kRuns = 20;

// Counts the main window's finished loads and keeps the time of the last.
struct Loads {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  system_clock::time_point last;

  void finished() {
    std::lock_guard lock(mutex);
    ++count;
    last = system_clock::now();
    changed.notify_all();
  }
  bool wait_beyond(int seen, milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return count > seen; });
  }
  int current() {
    std::lock_guard lock(mutex);
    return count;
  }
};

system_clock::time_point stamp_written_at() {
  struct stat info {};
  if (::stat((signin::signin_dir() / "signed-out-at").c_str(), &info) != 0) return {};
  return system_clock::time_point(seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec));
}

int run_bench(shell::Shell shell, demo::DemoPlatform& platform, Loads& loads) {
  const std::string away = app::kPanelUrl + "&from=bench";
  auto main = shell.build_window([&] {
    shell::WindowOptions options;
    options.label = "main";
    options.content = shell::ExternalUrl{away};
    options.inner_size = {1000, 700};
    return options;
  }());
  if (!main) {
    fmt::print(stderr, "no window: {}\n", main.error().text);
    return 1;
  }
  (void)main->with_webview([&](webview2::Controller& controller) {
    webview2::CoreWebView2* webview = nullptr;
    controller.get_CoreWebView2(&webview);
    webview->add_NavigationCompleted(
        [&loads](webview2::CoreWebView2*, webview2::NavigationCompletedEventArgs*) {
          loads.finished();
          return webview2::S_OK;
        },
        nullptr);
  });
  if (!loads.wait_beyond(0, 10s)) {
    fmt::print(stderr, "the first page did not load\n");
    return 1;
  }
  std::thread(app::signed_out_watch_loop, *main, app::kPanelUrl).detach();

  std::mt19937 random(7);
  std::uniform_int_distribution<int> phase(0, static_cast<int>(app::kSignedOutWatchPeriod.count()));
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    std::this_thread::sleep_for(milliseconds(phase(random)));
    const int before = loads.current();
    const auto signout = testing::run_program(TQ_TESSOLIN, {"--tamvo-signout"});
    if (signout.exit_code != 0) {
      fmt::print(stderr, "sign-out failed: {}\n", signout.err);
      return 1;
    }
    const auto written = stamp_written_at();
    if (!loads.wait_beyond(before, 5s)) {
      fmt::print(stderr, "run {}: the wall never loaded\n", run + 1);
      return 1;
    }
    const double ms = duration<double, std::milli>(loads.last - written).count();
    times.push_back(ms);
    fmt::print("run {:2}: {:7.1f} ms\n", run + 1, ms);

    const int loaded = loads.current();
    (void)main->navigate(away);
    loads.wait_beyond(loaded, 10s);
  }
  (void)platform;
  std::ranges::sort(times);
  const double median = (times[kRuns / 2 - 1] + times[kRuns / 2]) / 2;
  fmt::print("sign-out to wall loaded over {} runs: median {:.1f} ms, worst {:.1f} ms\n", kRuns,
             median, times.back());
  return 0;
}

}  // namespace

int main() {
  testing::TempFolder folder;
  auto platform = demo::DemoPlatform::start([] {
    demo::PlatformOptions options;
    options.with_proxy = true;
    return options;
  }());
  if (!platform) {
    fmt::print(stderr, "demo platform: {}\n", platform.error());
    return 1;
  }
  shell::NetworkOverrides network;
  network.proxy_url = "http://127.0.0.1:" + std::to_string(*(*platform)->proxy_port());
  for (const auto& host : (*platform)->hosts()) {
    network.pinned_leaves.push_back({host, (*platform)->certificates().leaf_pem});
  }
  network.data_dir = (folder / "data").string();
  network.cache_dir = (folder / "cache").string();

  auto backend = shell::load_gtk_backend(TQ_SHELL_LIBRARY_PATH);
  if (!backend) {
    fmt::print(stderr, "{}\n", backend.error());
    return 1;
  }
  shell::AppContext context;
  context.config.identity.identifier = "io.tamvo.desktop.signout-bench";
  context.page_interface_scripts = {shell::page_interface_script()};
  shell::Builder builder(*backend);
  builder.network_overrides(network);
  builder.command_handler([](shell::CommandRequest&) { return false; });
  auto app = builder.build(std::move(context));
  if (!app) {
    fmt::print(stderr, "{}\n", app.error().text);
    return 1;
  }
  app::LAST_SEEN_SIGNED_OUT_AT.store(signin::read_signed_out_at(signin::signin_dir()));

  Loads loads;
  int status = 1;
  shell::Shell handle = app->handle();
  std::thread worker;
  handle.post_to_ui([&] {
    worker = std::thread([&] {
      status = run_bench(handle, **platform, loads);
      (void)handle.exit(status);
    });
  });
  (void)app->run_until_exit();
  worker.join();
  return status;
}
