// Assembles the application context the window shell is built with: the
// fixed configuration, the embedded assets, the default icon, the package
// information, the permission manifests and the resolved access table.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "platform/shell/app_context.h"

namespace tq::context {

// The context is built on a thread of its own with this stack.
inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;

// Why the context could not be built; only a broken build gets one. `main`
// reports `message` and ends the process with exit code 101.
struct ContextError {
  std::string message;
};

// Builds the whole context around `assets` (moved in unchanged). Reads no
// file, environment variable or run-time setting.
std::expected<shell::AppContext, ContextError> build_app_context(shell::EmbeddedAssets assets);

// The body of the context thread: builds the context from `assets`; the
// thread's join hands the result to `main`.
std::expected<shell::AppContext, ContextError> build_context_on_thread(
    shell::EmbeddedAssets assets);

}  // namespace tq::context
