// Loading the gtk backend from libtessolin-shell.so. The library is found
// by absolute path only (beside /proc/self/exe, or the path given), never
// through a search path, and must carry this executable's build identifier.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/shell/backend.h"

namespace tq::shell {

// The factory and identity the library exports (extern "C").
inline constexpr char kBackendFactorySymbol[] = "tq_shell_create_backend";
inline constexpr char kBackendBuildIdSymbol[] = "tq_shell_build_id";
using BackendFactory = backend::Backend* (*)();
using BackendBuildId = const char* (*)();

// The library beside the running executable.
std::expected<std::shared_ptr<backend::Backend>, std::string> load_gtk_backend();

// The library at `path` (absolute). The error text names the cause: missing,
// foreign (another build), or not a backend library.
std::expected<std::shared_ptr<backend::Backend>, std::string> load_gtk_backend(
    const std::filesystem::path& path);

}  // namespace tq::shell
