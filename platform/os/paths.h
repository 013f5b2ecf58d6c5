// Well-known paths of the running process.
#pragma once

#include <filesystem>

namespace tq::os {

// The user's temporary folder: TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_dir();

// The running executable (/proc/self/exe resolved); empty when unreadable.
std::filesystem::path current_executable();

}  // namespace tq::os
