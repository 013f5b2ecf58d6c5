// The "tamvo-update" folder in the temporary folder, where installers are
// written before they are started.
//
// The temporary folder is shared on Linux, and the folder's name is one that
// any local user could create first. So the folder is made 0700, and an
// existing one is used only when it is ours: not a symbolic link, owned by
// us (and set to 0700 when others could write to it). It is opened once
// without following links and checked through that open descriptor, and
// every file operation is relative to the descriptor and never follows a
// link either. The path of a checked file then names that same file for the
// programs that take a path.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "platform/os/unique_fd.h"

namespace tq::update {

inline constexpr std::string_view kUpdateFolderName = "tamvo-update";

class UpdateFolder {
 public:
  // Creates the folder (and missing parents) in `temp_dir` when needed.
  // Errors are display texts.
  static std::expected<UpdateFolder, std::string> create_in(const std::filesystem::path& temp_dir);
  // Opens the folder at `path` when it exists and is ours; never creates it.
  static std::expected<UpdateFolder, std::string> open_existing(const std::filesystem::path& path);

  const std::filesystem::path& path() const { return path_; }

  // Creates the file empty, or truncates it to zero length when it exists.
  std::expected<void, std::string> create_empty_file(const std::string& name) const;
  // Appends all bytes to the existing file (never creates it).
  std::expected<void, std::string> append(const std::string& name,
                                          std::span<const char> bytes) const;
  // The size of the file when it is a regular file.
  std::expected<std::uint64_t, std::string> file_size(const std::string& name) const;
  // Adds execute permission for the owner only.
  std::expected<void, std::string> make_owner_executable(const std::string& name) const;

 private:
  UpdateFolder(os::UniqueFd fd, std::filesystem::path path)
      : fd_(std::move(fd)), path_(std::move(path)) {}
  static std::expected<UpdateFolder, std::string> open_checked(const std::filesystem::path& path);

  os::UniqueFd fd_;
  std::filesystem::path path_;
};

}  // namespace tq::update
