// Ending the program on an error it cannot go on from.
#pragma once

#include <string_view>

namespace tq::app {

// The exit status of a fatal stop, and of a failed context build.
inline constexpr int kFatalExitCode = 101;

// Writes `message` and a line feed on standard error and ends the process
// with kFatalExitCode, without running destructors under other threads.
[[noreturn]] void fatal(std::string_view message);

}  // namespace tq::app
