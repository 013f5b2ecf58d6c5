// Starting other programs: always from an argument vector, never through a
// shell, so no argument is ever split, globbed or interpreted.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace tq::os {

enum class Stream {
  Inherit,  // the child shares ours
  Discard,  // /dev/null
};

struct ProcessSpec {
  // A path, or a bare name looked up on PATH (a name holding "/" is a path).
  std::filesystem::path program;
  std::vector<std::string> args;  // without the program name
  Stream input = Stream::Inherit;
  Stream output = Stream::Inherit;
  Stream error = Stream::Inherit;
  // Windows only: start without a console window (CREATE_NO_WINDOW).
  bool no_console_window = false;
};

struct StartError {
  int code = 0;         // errno
  std::string message;  // display text, e.g. "No such file or directory"
};

// How a waited-for child ended.
struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // exit code when exited
  int signal = 0;       // the signal otherwise
  bool success() const { return exited && code == 0; }
};

// Starts the program and waits for it to end.
std::expected<ExitStatus, StartError> run_and_wait(const ProcessSpec& spec);

// Starts the program and does not wait: it is re-parented at once, so it
// never lingers as our zombie. Fails when the program could not be executed
// (missing, not executable, a noexec mount), with that error.
std::expected<void, StartError> start_detached(const ProcessSpec& spec);

// The Windows command line for an argument vector (program name first): an
// argument that is empty or holds a blank or a tab is enclosed in double
// quotes; quotes inside are escaped with a backslash, and backslashes are
// doubled where they precede a quote.
std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace tq::os
