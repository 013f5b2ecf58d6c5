// The sign-in commands behind a small dispatcher of the tests' own (inline
// state, the rest as runtime tasks), and a capture of the sign-in log lines.
#pragma once

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/signin/signin_commands.h"

namespace tq::app::testing {

inline const std::vector<std::string> kSigninCommands = {
    "tamvo_signin_state", "tamvo_signin_mint", "tamvo_signin_share", "tamvo_signin_forget",
    "tamvo_signin_forget_here"};

// Tasks still running. A task must not hold the last handle to the shell
// when the app goes: the runtime would then be torn down on its own worker.
class TasksInFlight {
 public:
  void start() {
    std::lock_guard lock(mutex_);
    ++count_;
  }
  void end() {
    std::lock_guard lock(mutex_);
    if (--count_ == 0) idle_.notify_all();
  }
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return count_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int count_ = 0;
};

inline shell::CommandHandler signin_dispatcher(std::shared_ptr<TasksInFlight> tasks) {
  return [tasks](shell::CommandRequest& request) {
    using Body = void (*)(shell::CommandRequest&);
    Body body = nullptr;
    if (request.command == "tamvo_signin_state") {
      tamvo_signin_state(request);
      return true;
    }
    if (request.command == "tamvo_signin_mint") body = tamvo_signin_mint;
    if (request.command == "tamvo_signin_share") body = tamvo_signin_share;
    if (request.command == "tamvo_signin_forget") body = tamvo_signin_forget;
    if (request.command == "tamvo_signin_forget_here") body = tamvo_signin_forget_here;
    if (body == nullptr) return false;
    auto shell = request.shell;
    tasks->start();
    (void)shell.run_task(
        [body, tasks,
         request = std::make_unique<shell::CommandRequest>(std::move(request))]() mutable {
          body(*request);
          request.reset();
          tasks->end();
        });
    return true;
  };
}

// Standard error goes to a file while this lives; sign_in_lines() gives the
// sign-in log lines written so far, without their prefix.
class SigninLogCapture {
 public:
  SigninLogCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~SigninLogCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  SigninLogCapture(const SigninLogCapture&) = delete;
  SigninLogCapture& operator=(const SigninLogCapture&) = delete;

  std::vector<std::string> signin_lines() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    std::vector<std::string> lines;
    constexpr std::string_view kPrefix = "[tamvo-signin] ";
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line(text.data() + start, end - start);
      if (line.starts_with(kPrefix)) lines.emplace_back(line.substr(kPrefix.size()));
      start = end + 1;
    }
    return lines;
  }

 private:
  std::FILE* file_;
  int saved_;
};

}  // namespace tq::app::testing
