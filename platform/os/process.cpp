#include "platform/os/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/os/environment.h"
#include "platform/os/unique_fd.h"

extern char** environ;

namespace tq::os {
namespace {

StartError error_from(int code) {
  return {code, std::system_category().message(code)};
}

bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program as execve needs it: a name without "/" is looked up on PATH.
std::expected<std::string, StartError> resolve_program(const std::filesystem::path& program) {
  const std::string& name = program.native();
  if (name.empty()) return std::unexpected(error_from(ENOENT));
  if (name.find('/') != std::string::npos) return name;
  const std::string search = env_bytes("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string::npos) end = search.size();
    // An empty entry is the current folder.
    const std::string_view dir =
        end > start ? std::string_view(search).substr(start, end - start) : std::string_view(".");
    std::string candidate = std::string(dir) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::unexpected(error_from(ENOENT));
}

// Everything a child needs, made before any fork: after a fork in a
// threaded process only async-signal-safe calls are allowed.
struct PreparedStart {
  std::string path;
  std::vector<std::string> argv_text;
  std::vector<char*> argv;
  UniqueFd null_in;
  UniqueFd null_out;
};

std::expected<PreparedStart, StartError> prepare(const ProcessSpec& spec) {
  if (holds_nul(spec.program.native())) return std::unexpected(error_from(EINVAL));
  for (const auto& arg : spec.args) {
    if (holds_nul(arg)) return std::unexpected(error_from(EINVAL));
  }
  auto path = resolve_program(spec.program);
  if (!path) return std::unexpected(path.error());
  PreparedStart prepared;
  prepared.path = std::move(*path);
  prepared.argv_text.reserve(spec.args.size() + 1);
  prepared.argv_text.push_back(spec.program.native());
  prepared.argv_text.insert(prepared.argv_text.end(), spec.args.begin(), spec.args.end());
  for (auto& arg : prepared.argv_text) prepared.argv.push_back(arg.data());
  prepared.argv.push_back(nullptr);
  if (spec.input == Stream::Discard) {
    prepared.null_in.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!prepared.null_in) return std::unexpected(error_from(errno));
  }
  if (spec.output == Stream::Discard || spec.error == Stream::Discard) {
    prepared.null_out.reset(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!prepared.null_out) return std::unexpected(error_from(errno));
  }
  return prepared;
}

// Runs in the forked child only: async-signal-safe calls, then exec.
[[noreturn]] void exec_child(const ProcessSpec& spec, const PreparedStart& prepared,
                             int report_fd) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  bool ok = true;
  if (spec.input == Stream::Discard) ok = ok && ::dup2(prepared.null_in.get(), 0) == 0;
  if (spec.output == Stream::Discard) ok = ok && ::dup2(prepared.null_out.get(), 1) == 1;
  if (spec.error == Stream::Discard) ok = ok && ::dup2(prepared.null_out.get(), 2) == 2;
  // The program gets no descriptor of ours beyond the standard three.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  if (ok) ::execve(prepared.path.c_str(), prepared.argv.data(), environ);
  const int code = errno;
  (void)!::write(report_fd, &code, sizeof code);
  ::_exit(127);
}

}  // namespace

std::expected<ExitStatus, StartError> run_and_wait(const ProcessSpec& spec) {
  auto prepared = prepare(spec);
  if (!prepared) return std::unexpected(prepared.error());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (spec.input == Stream::Discard)
    posix_spawn_file_actions_adddup2(&actions, prepared->null_in.get(), 0);
  if (spec.output == Stream::Discard)
    posix_spawn_file_actions_adddup2(&actions, prepared->null_out.get(), 1);
  if (spec.error == Stream::Discard)
    posix_spawn_file_actions_adddup2(&actions, prepared->null_out.get(), 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, prepared->path.c_str(), &actions, &attributes,
                                    prepared->argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(error_from(spawned));

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(error_from(errno));
  }
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

std::expected<void, StartError> start_detached(const ProcessSpec& spec) {
  auto prepared = prepare(spec);
  if (!prepared) return std::unexpected(prepared.error());
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(error_from(errno));
  UniqueFd report_read(report[0]);
  UniqueFd report_write(report[1]);

  // Double fork: the middle process ends at once, so the program is
  // re-parented to init and we have no child left to reap. The pipe reports
  // an exec failure; it closes without data when exec succeeded.
  const pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(error_from(errno));
  if (middle == 0) {
    const pid_t program = ::fork();
    if (program == 0) exec_child(spec, *prepared, report_write.get());
    if (program < 0) {
      const int code = errno;
      (void)!::write(report_write.get(), &code, sizeof code);
    }
    ::_exit(0);
  }
  report_write.reset();
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &code, sizeof code);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof code)) return std::unexpected(error_from(code));
  return {};
}

std::string windows_command_line(const std::vector<std::string>& argv) {
  std::string line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += ' ';
    const bool quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    std::size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes are literal except before a quote, where each one must
      // be doubled and the quote escaped.
      if (c == '"') backslashes = backslashes * 2 + 1;
      line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    // Before the closing quote, trailing backslashes would escape it.
    line.append(quote ? backslashes * 2 : backslashes, '\\');
    if (quote) line += '"';
  }
  return line;
}

}  // namespace tq::os
