/*
 * Makes or opens the update folder and works on files inside it through one held descriptor,
 * turning failed system calls into the system's error text. Both create_in and open_existing end
 * in open_checked, the one place that builds an UpdateFolder, so a new instance has passed the
 * link and owner checks. The file methods then resolve names against fd_, and path_ is only handed
 * out to callers. A file has to exist, as after create_empty_file, before append can add to it.
 */
#include "src/update/update_folder.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "src/update/path_text.h"

namespace tq::update {
namespace {

std::string display_text(int code) {
  return std::system_category().message(code);
}

std::unexpected<std::string> failure(int code) {
  return std::unexpected(display_text(code));
}

// mkdir -p with 0700 for every folder it makes.
std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
  // Grows part by part: for /tmp/a it tries /, then /tmp, then /tmp/a. EEXIST passes even for a
  // plain file; create_in's open with O_DIRECTORY then fails.
  std::filesystem::path prefix;
  for (const auto& part : path) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return failure(errno);
  }
  return {};
}

// A bare name has an empty parent, which open would reject, so the current folder stands in.
std::filesystem::path parent_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::expected<UpdateFolder, std::string> UpdateFolder::create_in(
    const std::filesystem::path& temp_dir) {
  if (auto made = create_folders(temp_dir); !made) return std::unexpected(made.error());
  const os::UniqueFd parent(::open(temp_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return failure(errno);
  const std::string name(kUpdateFolderName);
  // An existing entry is accepted here because open_checked decides whether it may be used.
  if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return failure(errno);
  return open_checked(temp_dir / name);
}

std::expected<UpdateFolder, std::string> UpdateFolder::open_existing(
    const std::filesystem::path& path) {
  return open_checked(path);
}

std::expected<UpdateFolder, std::string> UpdateFolder::open_checked(
    const std::filesystem::path& path) {
  const os::UniqueFd parent(::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return failure(errno);
  const std::string name = path.filename().native();
  // O_NOFOLLOW covers only the last name; links higher up in the path are still followed.
  os::UniqueFd folder(
      ::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    // Saved at once, since fstatat may overwrite errno. The second look only picks the message.
    const int code = errno;
    struct stat link {};
    if (::fstatat(parent.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(link.st_mode)) {
      return std::unexpected(
          fmt::format("the update folder {} is a symbolic link; remove it or set TMPDIR to a "
                      "folder of your own",
                      path_text(path)));
    }
    return failure(code);
  }
  // Checked through the open descriptor: this is the folder we use.
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0) return failure(errno);
  if (st.st_uid != ::geteuid()) {
    return std::unexpected(fmt::format(
        "the update folder {} belongs to another user; remove it or set TMPDIR to a folder of "
        "your own",
        path_text(path)));
  }
  // Any group or other bit counts, not just write: 0750 is narrowed to 0700.
  if ((st.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0) return failure(errno);
  return UpdateFolder(std::move(folder), path);
}

std::expected<void, std::string> UpdateFolder::create_empty_file(const std::string& name) const {
  const os::UniqueFd file(::openat(fd_.get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) return failure(errno);
  return {};
}

std::expected<void, std::string> UpdateFolder::append(const std::string& name,
                                                      std::span<const char> bytes) const {
  // A plain descriptor, because the result of close matters below; every return after a successful
  // open must close it first.
  const int file = ::openat(fd_.get(), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return failure(errno);
  // write may take fewer bytes than asked: if 4 of 10 are taken, the span shrinks to the last 6.
  // After an error, the bytes already written stay in the file.
  while (!bytes.empty()) {
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      ::close(file);
      return failure(code);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  // Some file systems report a failed write only when the file is closed.
  if (::close(file) != 0) return failure(errno);
  return {};
}

std::expected<std::uint64_t, std::string> UpdateFolder::file_size(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno);
  if (!S_ISREG(st.st_mode)) return failure(EINVAL);
  return static_cast<std::uint64_t>(st.st_size);
}

std::expected<void, std::string> UpdateFolder::make_owner_executable(
    const std::string& name) const {
  const os::UniqueFd file(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) return failure(errno);
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return failure(errno);
  // Keeps the present mode bits and adds one: 0600 becomes 0700.
  if (::fchmod(file.get(), (st.st_mode & 07777) | S_IXUSR) != 0) return failure(errno);
  return {};
}

}  // namespace tq::update
