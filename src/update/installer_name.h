// The installer's file name as the page gives it, cleaned so that it can
// only name a plain file in the update folder.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tq::update {

enum class InstallerKind { Exe, Msi, AppImage, Deb };

// The part after the last "/" or "\", keeping only A-Z a-z 0-9 "-" "." "_",
// without dots at either end. Fails with "bad installer name" when that is
// empty or longer than 128 bytes.
std::expected<std::string, std::string> clean_installer_name(std::string_view filename);

// The kind by the name's end, compared without regard to ASCII case.
std::optional<InstallerKind> installer_kind(std::string_view name);

inline constexpr std::string_view kBadInstallerName = "bad installer name";
inline constexpr std::string_view kUnsupportedInstallerKind = "unsupported installer kind";

}  // namespace tq::update
