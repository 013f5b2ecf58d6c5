#include "platform/os/paths.h"

#include <system_error>

#include "platform/os/environment.h"

namespace tq::os {

std::filesystem::path temp_dir() {
  auto tmpdir = env_bytes("TMPDIR");
  if (tmpdir && !tmpdir->empty()) return *tmpdir;
  return "/tmp";
}

std::filesystem::path current_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : path;
}

}  // namespace tq::os
