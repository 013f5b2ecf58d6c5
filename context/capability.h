// The one grant the application makes: which permissions, to which windows,
// on which pages. Resolving its permissions through the manifests gives the
// command names of the access table.
#pragma once

#include <expected>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell/permission_manifest.h"

namespace tq::context {

struct Capability {
  // Window label globs.
  std::vector<std::string> windows;
  // Whether the stub page served from the embedded assets is admitted.
  bool local = false;
  // Origin texts of remote pages, compiled as URL patterns.
  std::vector<std::string> origins;
  // Permission references: a plain identifier names a permission of the
  // application's own manifest ("allow-tamvo-open-window"); a qualified one
  // names "<manifest>:<identifier>" ("core:default", "core:window:allow-title").
  std::vector<std::string> permissions;
};

// The application's capability: every "allow-" permission of "__app-acl__"
// and "core:default", for "main", "tamvo-battle-*" and "private-*", on local
// content, PLATFORM_ORIGIN, SIBLING_ORIGIN and every host under
// PLATFORM_DOMAIN.
Capability app_capability();

// Command names as the access table keys them: an application command as is,
// a command of manifest "core:<plugin>" as "plugin:<plugin>|<command>".
struct ResolvedCommands {
  std::set<std::string, std::less<>> allowed;
  std::set<std::string, std::less<>> denied;
};

struct UnresolvedPermission {
  // "<manifest>:<identifier>" of the innermost name that names no
  // permission or set.
  std::string name;
};

// Follows each reference to its permission, or to its set and the set's
// members (a plain member stays within the set's manifest), and collects
// the commands they allow and deny.
std::expected<ResolvedCommands, UnresolvedPermission> resolve_permissions(
    const shell::Manifests& manifests, std::span<const std::string> references);

}  // namespace tq::context
