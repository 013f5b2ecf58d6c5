// The sign-in directory that the maker's desktop shells of one user share.
// Every shell computes the same path from the same environment, which is
// what makes them meet there.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "platform/os/unique_fd.h"

namespace tq::signin {

// TAMVO_SIGNIN_DIR when set and not empty (raw bytes, as it stands); else
// XDG_RUNTIME_DIR (or the temporary folder) joined with
// "tamvo-signin-" + the low 32 bits of FNV-1a-64 of HOME as 8 hex digits.
// Creates nothing.
std::filesystem::path signin_dir();

// The directory name for a HOME text: "tamvo-signin-xxxxxxxx".
std::string signin_dir_name(std::string_view home_utf8);

enum class CreateMissing { No, Yes };

// Opens the directory for use relative to its descriptor. A missing one is
// made first when asked (mode 0700, parents too; an existing directory's mode
// is never changed). Refused: a directory owned by another user, and one
// directly in the shared temporary folder that is a symbolic link (there any
// local user could have planted it). `TAMVO_SIGNIN_DIR` may be a link.
std::expected<os::UniqueFd, std::string> open_signin_dir(const std::filesystem::path& dir,
                                                         CreateMissing create);

}  // namespace tq::signin
