/*
 * Opens the window-shell library, checks that it belongs to this executable and has its factory
 * make the backend. The overload without a path builds one beside the running executable and hands
 * it to the other, which works in a fixed order: absolute path, open, symbols, build identifier,
 * factory. Each failure comes back as text and ends the sequence.
 */
#include "platform/shell/backend_loader.h"

#include <dlfcn.h>

#include <cstring>

#include <fmt/format.h>

#include "platform/shell/build_id.h"

namespace tq::shell {

std::expected<std::shared_ptr<backend::Backend>, std::string> load_gtk_backend() {
  std::error_code error;
  // The kernel's link leads to the real file, so starting the program through a symbolic link
  // elsewhere does not change where the library is looked for.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(fmt::format("cannot find the executable: {}", error.message()));
  return load_gtk_backend(exe.parent_path() / TQ_SHELL_LIBRARY_NAME);
}

std::expected<std::shared_ptr<backend::Backend>, std::string> load_gtk_backend(
    const std::filesystem::path& path) {
  if (!path.is_absolute()) {
    return std::unexpected(
        fmt::format("the window-shell library path {} is not absolute", path.string()));
  }
  // Never unloaded: its code runs until the process ends.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // With RTLD_NOW an unresolved function also fails here, not at its first call later.
  if (library == nullptr) {
    return std::unexpected(
        fmt::format("cannot load the window-shell library {}: {}", path.string(), dlerror()));
  }
  auto build_id = reinterpret_cast<BackendBuildId>(dlsym(library, kBackendBuildIdSymbol));
  auto factory = reinterpret_cast<BackendFactory>(dlsym(library, kBackendFactorySymbol));
  if (build_id == nullptr || factory == nullptr) {
    return std::unexpected(
        fmt::format("{} is not a window-shell library of this program", path.string()));
  }
  // Must pass before the factory runs: C++ classes cross this boundary, and another build could
  // lay them out differently.
  if (std::strcmp(build_id(), kBuildId) != 0) {
    return std::unexpected(
        fmt::format("{} comes from another build (its build {}, this program's {})", path.string(),
                    build_id(), kBuildId));
  }
  backend::Backend* created = factory();
  if (created == nullptr) {
    return std::unexpected(fmt::format("{} could not make its backend", path.string()));
  }
  // The last owner deletes through the virtual destructor, which is code in the library, so the
  // library must still be loaded then.
  return std::shared_ptr<backend::Backend>(created);
}

}  // namespace tq::shell
