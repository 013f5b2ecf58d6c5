// tamvo-demo-platform: the demo platform as a program, until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "demo/command_line.h"
#include "demo/control_server.h"
#include "demo/demo_platform.h"
#include "demo/state_folder.h"
#include "demo/update_package.h"

namespace {

// Gives back the exit status, so a failing step in main can report and leave in one return
// statement.
int fail(std::string_view message) {
  fmt::print(stderr, "tamvo-demo-platform: {}\n", message);
  return 1;
}

// Binary mode keeps the bytes as they are on disk, which matters for images and other pages that
// are not text.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read {}", path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tq::demo;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto line = parse_command_line(args);
  if (!line) return fail(fmt::format("{}\n{}", line.error(), kUsage));
  if (line->help) {
    fmt::print("{}", kUsage);
    return 0;
  }
  // Both arms must have one type, so a folder given on the command line is wrapped as a successful
  // result. The environment is consulted only when none was given.
  auto folder = line->state_folder
                    ? std::expected<std::filesystem::path, std::string>(*line->state_folder)
                    : default_state_folder();
  if (!folder) return fail(folder.error());

  // Every thread started from here on inherits the blocked signals; main waits for them.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Has to come before the servers start: a write to a connection the peer closed then fails with
  // EPIPE instead of ending the process.
  signal(SIGPIPE, SIG_IGN);

  auto platform = DemoPlatform::start(line->platform);
  if (!platform) return fail(platform.error());
  // The signed update for the panel's update button (a --page for its path
  // wins); its policy and keyring go next to the certificate, for the demo
  // shell's trust check.
  auto package = make_update_package();
  if (package) {
    (*platform)->pages().put(kUpdatePackagePath, {kUpdatePackageType, package->deb});
  } else {
    // Not fatal: the platform runs on without the update path, and the debsig folders are skipped
    // further down.
    fmt::print(stderr, "tamvo-demo-platform: no update package: {}\n", package.error());
  }
  for (const auto& [path, mode] : line->switches) (*platform)->switches().set(path, mode);
  for (const auto& token : line->refresh_tokens) (*platform)->account().add_refresh_token(token);
  // Runs after the update package was put up, because a later put for the same path replaces the
  // earlier page. An unreadable file ends the program before any state file is written.
  for (const auto& [path, file] : line->pages) {
    auto body = read_whole_file(file);
    if (!body) return fail(body.error());
    (*platform)->pages().put(path, {content_type_for(file.filename().string()), std::move(*body)});
  }
  // Control is declared after the platform it refers to, so an early return from here on destroys
  // it first, the same order as the resets at the end.
  auto control = ControlServer::start(**platform, line->control_port);
  if (!control) return fail(control.error());

  // The folder must exist before the state files are written, since each one is created directly
  // inside it. The files wait until now because the real ports are known only once the servers
  // have started.
  if (auto ready = prepare_private_folder(*folder); !ready) return fail(ready.error());
  StateFiles files{.https_port = (*platform)->port(),
                   .proxy_port = (*platform)->proxy_port(),
                   .control_port = (*control)->port(),
                   .ca_pem = (*platform)->certificates().ca_pem,
                   .leaf_pem = (*platform)->certificates().leaf_pem};
  if (auto written = write_state_files(*folder, files); !written) return fail(written.error());
  if (package) {
    if (auto written = write_debsig_folders(*folder, *package); !written) {
      return fail(written.error());
    }
  }

  fmt::print("tamvo-demo-platform: ready https={} proxy={} control={} state={}\n", files.https_port,
             files.proxy_port ? fmt::to_string(*files.proxy_port) : "none", files.control_port,
             folder->string());
  // Stdout is fully buffered when it is a pipe or a file, so without the flush a script waiting
  // for the ready line would not see it while main sleeps in sigwait.
  std::fflush(stdout);

  int received = 0;
  // Takes the pending signal without running a handler, so the shutdown below is ordinary code on
  // the main thread.
  sigwait(&stop_signals, &received);
  // The control server holds a reference to the platform, so it has to be gone before the platform
  // is.
  control->reset();
  platform->reset();
  return 0;
}
