// A file-system path as reply text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tq::update {

// The bytes as UTF-8 text, each maximal ill-formed part replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

inline std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace tq::update
