// The window shell's core permission manifests: one per core plugin
// ("core:<plugin>") and the umbrella "core", whose default set gathers the
// plugins' default sets.
#pragma once

#include <span>
#include <string_view>

#include "platform/shell/permission_manifest.h"

namespace tq::context {

inline constexpr std::string_view kCoreManifestName = "core";

// The app plugin's command that reports the window shell's own version.
inline constexpr std::string_view kShellVersionCommand = "tq_version";

struct CorePlugin {
  std::string_view name;                          // "window"
  std::span<const std::string_view> commands;     // byte order
  std::span<const std::string_view> default_set;  // plain "allow-" identifiers
};

// The nine core plugins in byte order of their names.
std::span<const CorePlugin> core_plugins();

// Inserts "core" and the nine "core:<plugin>" manifests.
void add_core_manifests(shell::Manifests& manifests);

}  // namespace tq::context
