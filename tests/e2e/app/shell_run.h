// The built program's normal start, run unchanged inside the test sandbox
// with the demo platform as the server on 127.0.0.1:443.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo_platform.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace tq::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline fs::path session_root() {
  return std::getenv("TQ_SESSION_ROOT");
}
inline std::string shell_program() {
  return std::string(std::getenv("TQ_BINARY_DIR")) + "/bin/tessolin";
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The demo platform on 127.0.0.1:443; its CA is the sandbox's only trusted one.
inline std::unique_ptr<demo::DemoPlatform> start_platform(bool down = false) {
  auto platform = demo::DemoPlatform::start(
      {.port = 443, .hosts = {}, .with_proxy = false, .start_down = down});
  if (!platform) throw std::runtime_error(platform.error());
  std::ofstream(std::getenv("TQ_SANDBOX_CA_FILE"), std::ios::trunc)
      << (*platform)->certificates().ca_pem;
  return std::move(*platform);
}

// One run of the shell, its standard streams in a file; ended by its pid.
class ShellRun {
 public:
  explicit ShellRun(std::vector<std::string> args = {},
                    std::map<std::string, std::optional<std::string>> env = {}) {
    static int runs = 0;
    log_ = session_root() / ("shell-" + std::to_string(++runs) + ".log");
    env.try_emplace("TAMVO_SIGNIN_DIR", (session_root() / "signin").string());
    std::vector<std::string> env_text = testing::changed_environment(env);
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{shell_program()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned =
        posix_spawn(&pid_, argv_text[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start the shell");
  }
  ~ShellRun() { stop(); }
  ShellRun(const ShellRun&) = delete;
  ShellRun& operator=(const ShellRun&) = delete;

  pid_t pid() const { return pid_; }
  // Standard output and error so far.
  std::string log() const { return read_file(log_); }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return false;
    }
    return true;
  }
  // How the run ended, once running() has seen it end by itself.
  std::optional<int> exit_code() const { return exit_code_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// The panel's load report (the page posts it once loaded), or null.
inline nlohmann::json wait_for_report(demo::DemoPlatform& platform, std::size_t count,
                                      std::chrono::milliseconds timeout = 30s) {
  const auto reports = platform.reports().wait_for(count, timeout);
  return reports.size() >= count ? reports[count - 1]["body"] : nlohmann::json();
}

// Output of a shell command line (test tooling only: xprop, import).
inline std::string command_output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The screenshot's path, kept in the build tree so it can be looked at.
inline std::string screenshot(const std::string& name) {
  const fs::path folder = fs::path(std::getenv("TQ_BINARY_DIR")) / "screenshots";
  fs::create_directories(folder);
  const fs::path file = folder / (name + ".png");
  (void)command_output("import -window root '" + file.string() + "' 2>/dev/null");
  return file.string();
}

// The titles of the top-level windows that the window manager lists.
inline std::string window_titles() {
  return command_output(
      "for w in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do "
      "xprop -id $w _NET_WM_NAME; done 2>/dev/null");
}

}  // namespace tq::e2e
