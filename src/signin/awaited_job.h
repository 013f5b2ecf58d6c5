// Awaiting a sign-in job of the blocking pool from a command's task.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/shell/runtime.h"
#include "shared-signin/src/net/signin_error.h"

namespace tq::app {

// The error text of a job that died before giving its outcome.
inline constexpr char kJobNotJoined[] = "worker";

// Waits for the job: its value, its failure's word, or "worker" when it
// could not be joined (it threw or was dropped unrun).
template <class T>
std::expected<T, std::string> awaited_outcome(
    shell::JobFuture<std::expected<T, signin::SigninError>> job) {
  auto joined = job.get();
  if (!joined) return std::unexpected(std::string(kJobNotJoined));
  if (!*joined) return std::unexpected(std::string(joined->error().word()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(**joined);
  }
}

}  // namespace tq::app
