/*
 * Works out where the user's sign-in directory lies and opens it as a descriptor. signin_dir takes
 * the override from the environment or joins a base folder with the hashed name from
 * signin_dir_name, without touching the disk. open_signin_dir takes such a path, makes absent
 * levels when asked, opens it and then checks the owner on the open descriptor.
 */
#include "shared-signin/src/signin_directory.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/os/environment.h"
#include "platform/os/paths.h"

namespace tq::signin {
namespace {

std::string errno_text(int err) { return std::strerror(err); }

// mkdir -p with 0700 for every directory it makes.
std::expected<void, std::string> make_directories(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (partial == partial.root_path()) continue;
    // EEXIST counts as success, so repeated calls work, and so do two shells creating the same
    // level at once.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(fmt::format("cannot create {}: {}", partial.string(), errno_text(errno)));
    }
  }
  return {};
}

bool is_in_shared_temp_folder(const std::filesystem::path& dir) {
  auto chosen = os::env_bytes("TAMVO_SIGNIN_DIR");
  // A folder the user named is exempt even directly under the temporary folder, so a link there is
  // followed.
  if (chosen && !chosen->empty() && std::filesystem::path(*chosen) == dir) return false;
  return dir.lexically_normal().parent_path() == os::temp_dir().lexically_normal();
}

}  // namespace

std::string signin_dir_name(std::string_view home_utf8) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char byte : home_utf8) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  // The cast keeps the low half: an empty text skips the loop and gives tamvo-signin-84222325.
  return fmt::format("tamvo-signin-{:08x}", static_cast<std::uint32_t>(hash));
}

std::filesystem::path signin_dir() {
  if (auto chosen = os::env_bytes("TAMVO_SIGNIN_DIR"); chosen && !chosen->empty()) {
    return *chosen;
  }
  std::filesystem::path base;
  if (auto runtime = os::env_bytes("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    base = *runtime;
  } else {
    base = os::temp_dir();
  }
  return base / signin_dir_name(os::env_text("HOME").value_or(""));
}

std::expected<os::UniqueFd, std::string> open_signin_dir(const std::filesystem::path& dir,
                                                         CreateMissing create) {
  if (create == CreateMissing::Yes) {
    if (auto made = make_directories(dir); !made) return std::unexpected(made.error());
  }
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (is_in_shared_temp_folder(dir)) flags |= O_NOFOLLOW;
  os::UniqueFd fd(::open(dir.c_str(), flags));
  if (!fd) {
    // A link refused by O_NOFOLLOW can show up as either error; ENOTDIR also covers a plain file.
    if (errno == ELOOP || errno == ENOTDIR) {
      return std::unexpected(fmt::format("{} is not a directory of this user", dir.string()));
    }
    return std::unexpected(fmt::format("cannot open {}: {}", dir.string(), errno_text(errno)));
  }
  // Asking the descriptor, not the path, ties the answer to the directory just opened, whatever
  // the path names by now.
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) {
    return std::unexpected(fmt::format("cannot inspect {}: {}", dir.string(), errno_text(errno)));
  }
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(fmt::format("{} belongs to another user", dir.string()));
  }
  return fd;
}

}  // namespace tq::signin
