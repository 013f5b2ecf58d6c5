// The command-line sign-in mode: "--tamvo-signin-state" reports whether the
// shared sign-in holds a record, "--tamvo-signout" signs out everywhere. It
// runs before anything of the window shell exists.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tq::app {

inline constexpr char kSigninStateFlag[] = "--tamvo-signin-state";
inline constexpr char kSignoutFlag[] = "--tamvo-signout";

// Which mode the arguments ask for. A flag counts anywhere in the list, the
// program path included, but only as a whole argument, byte for byte.
enum class SigninCliMode { None, State, Signout };
SigninCliMode signin_cli_mode(std::span<const std::string> args);

// Runs the mode the arguments ask for, writes its one line and returns the
// process's exit code; nullopt when neither flag is present.
std::optional<int> run_signin_cli(std::span<const std::string> args);

}  // namespace tq::app
