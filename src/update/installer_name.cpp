/*
 * Reduces a given file name to a plain one and tells the installer kind from its ending;
 * update_begin needs both to succeed before it creates anything.
 */
#include "src/update/installer_name.h"

#include <algorithm>

namespace tq::update {
namespace {

constexpr std::size_t kMaxNameBytes = 128;

bool is_name_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

std::expected<std::string, std::string> clean_installer_name(std::string_view filename) {
  if (auto slash = filename.find_last_of("/\\"); slash != std::string_view::npos) {
    filename.remove_prefix(slash + 1);
  }
  std::string name;
  // Filtering comes before the dots are trimmed, so dots laid bare by a dropped character go too.
  // "C:\tmp\..My App.exe." becomes "..MyApp.exe." here and "MyApp.exe" below.
  std::copy_if(filename.begin(), filename.end(), std::back_inserter(name), is_name_character);
  const auto first = name.find_first_not_of('.');
  if (first == std::string::npos) return std::unexpected(std::string(kBadInstallerName));
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  // Measured last, so folders, dropped characters and outer dots do not count towards the limit.
  if (name.size() > kMaxNameBytes) return std::unexpected(std::string(kBadInstallerName));
  return name;
}

std::optional<InstallerKind> installer_kind(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
  if (lower.ends_with(".exe")) return InstallerKind::Exe;
  if (lower.ends_with(".msi")) return InstallerKind::Msi;
  if (lower.ends_with(".appimage")) return InstallerKind::AppImage;
  if (lower.ends_with(".deb")) return InstallerKind::Deb;
  return std::nullopt;
}

}  // namespace tq::update
