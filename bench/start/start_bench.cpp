// Start of the shell to the panel's first finished load, and the resident
// memory of the shell and its WebKit processes at that moment, against a bare
// GTK + WebKit window loading the same page. Runs inside the test sandbox
// (bench/start/run.sh) with the demo platform on 127.0.0.1:443; the panel
// posts its report when it has loaded, which marks the load's end for both.
//
//   start_bench SHELL_PROGRAM BARE_PROGRAM [RUNS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "demo/demo_platform.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kPanel[] = "https://app.tamvo.example/app/tessolin?standalone=1&sv=1.0.0.14";

pid_t start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The process and all its descendants.
std::set<pid_t> process_tree(pid_t root) {
  std::set<pid_t> tree{root};
  bool grew = true;
  while (grew) {
    grew = false;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t parent;
      rest >> state >> parent;
      const pid_t pid = std::stoi(name);
      if (tree.contains(parent) && !tree.contains(pid)) {
        tree.insert(pid);
        grew = true;
      }
    }
  }
  return tree;
}

long rss_kib(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return 0;
}

struct Sample {
  double seconds = 0;
  double megabytes = 0;
};

Sample measure(tq::demo::DemoPlatform& platform, const std::vector<std::string>& args) {
  platform.reports().clear();
  const auto begin = Clock::now();
  const pid_t pid = start(args);
  const auto reports = platform.reports().wait_for(1, std::chrono::seconds(30));
  const auto end = Clock::now();
  Sample sample;
  sample.seconds = std::chrono::duration<double>(end - begin).count();
  long kib = 0;
  for (pid_t p : process_tree(pid)) kib += rss_kib(p);
  sample.megabytes = kib / 1024.0;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (reports.empty()) sample.seconds = -1;
  return sample;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: start_bench SHELL_PROGRAM BARE_PROGRAM [RUNS]\n");
    return 64;
  }
  const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
  auto platform = tq::demo::DemoPlatform::start({.port = 443, .hosts = {}, .with_proxy = false,
                                                 .start_down = false});
  if (!platform) {
    std::fprintf(stderr, "%s\n", platform.error().c_str());
    return 1;
  }
  std::ofstream(std::getenv("TQ_SANDBOX_CA_FILE"), std::ios::trunc)
      << (*platform)->certificates().ca_pem;
  ::setenv("TAMVO_SHARED_SIGNIN", "0", 1);
  // The shell sets these two when unset; the baseline gets the same.
  ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);

  std::vector<double> shell_s, shell_mb, bare_s, bare_mb;
  (void)measure(**platform, {argv[1]});  // warm the caches once each
  (void)measure(**platform, {argv[2], kPanel});
  for (int i = 0; i < runs; ++i) {
    const Sample shell = measure(**platform, {argv[1]});
    const Sample bare = measure(**platform, {argv[2], kPanel});
    if (shell.seconds < 0 || bare.seconds < 0) {
      std::fprintf(stderr, "a run did not load the panel\n");
      return 1;
    }
    shell_s.push_back(shell.seconds), shell_mb.push_back(shell.megabytes);
    bare_s.push_back(bare.seconds), bare_mb.push_back(bare.megabytes);
  }
  fmt::print("runs: {} each, medians\n", runs);
  fmt::print("shell:    {:.3f} s to the panel's first load, {:.0f} MB resident\n", median(shell_s),
             median(shell_mb));
  fmt::print("baseline: {:.3f} s, {:.0f} MB\n", median(bare_s), median(bare_mb));
  fmt::print("ratio:    time {:.2f}x, memory {:.2f}x\n", median(shell_s) / median(bare_s),
             median(shell_mb) / median(bare_mb));
  return 0;
}
