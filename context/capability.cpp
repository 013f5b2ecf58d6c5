/*
 * Describes what the application grants itself and turns permission references into command names.
 * resolve_permissions feeds each reference to one Resolver, where resolve_reference picks the
 * manifest and resolve finds a permission or walks a set, calling back for its members. Commands
 * collect in the shared result as the walk goes; the first name that can't be resolved ends it and
 * is reported in place of a partial result.
 */
#include "context/capability.h"

#include "context/app_commands.h"
#include "context/app_manifest.h"
#include "context/command_permissions.h"
#include "tq/settings.h"

namespace tq::context {
namespace {

constexpr std::string_view kPluginManifestPrefix = "core:";
// Sets may name sets; the data nests two deep. A deeper chain is a loop.
constexpr int kMaxSetDepth = 8;

struct Resolver {
  const shell::Manifests& manifests;
  ResolvedCommands result;
  std::string missing;  // the innermost name that failed

  // Called only where the lookup itself breaks off; the calls further out just pass false on, so
  // the innermost name stays in `missing`.
  bool fail(std::string_view manifest_name, std::string_view identifier) {
    missing = std::string(manifest_name) + ":" + std::string(identifier);
    return false;
  }

  std::string command_key(std::string_view manifest_name, std::string_view command) const {
    if (manifest_name == kAppManifestName) return std::string(command);
    std::string_view plugin = manifest_name;
    if (plugin.starts_with(kPluginManifestPrefix))
      plugin.remove_prefix(kPluginManifestPrefix.size());
    // For manifest "core:window" and command "title" the key is "plugin:window|title".
    std::string key = "plugin:";
    key.append(plugin).append("|").append(command);
    return key;
  }

  // A command may land in both sets; nothing here settles which one counts.
  void add(std::string_view manifest_name, const shell::Permission& permission) {
    for (const std::string& command : permission.commands_allowed) {
      result.allowed.insert(command_key(manifest_name, command));
    }
    for (const std::string& command : permission.commands_denied) {
      result.denied.insert(command_key(manifest_name, command));
    }
  }

  // `identifier` within the manifest `manifest_name`.
  bool resolve(std::string_view manifest_name, std::string_view identifier, int depth) {
    auto manifest = manifests.find(manifest_name);
    // The depth check also ends a set that contains itself: references start at depth 0, so a
    // chain fails on reaching 9.
    if (manifest == manifests.end() || depth > kMaxSetDepth) return fail(manifest_name, identifier);
    // Permissions are looked up first, so one hides a set with the same identifier.
    if (auto permission = manifest->second.permissions.find(identifier);
        permission != manifest->second.permissions.end()) {
      add(manifest_name, permission->second);
      return true;
    }
    const shell::PermissionSet* set = nullptr;
    if (identifier == "default" && manifest->second.default_set) {
      set = &*manifest->second.default_set;
    } else if (auto named = manifest->second.permission_sets.find(identifier);
               named != manifest->second.permission_sets.end()) {
      set = &named->second;
    }
    if (set == nullptr) return fail(manifest_name, identifier);
    for (const std::string& member : set->permissions) {
      // Passing this manifest as the home keeps plain members inside it, whatever manifest the
      // outer reference came from.
      if (!resolve_reference(member, manifest_name, depth + 1)) return false;
    }
    return true;
  }

  // A qualified name splits at its last ":"; a plain one stays in `home`.
  bool resolve_reference(std::string_view reference, std::string_view home, int depth) {
    // Manifest names contain colons themselves: "core:window:allow-title" must give "core:window"
    // and "allow-title".
    std::size_t colon = reference.rfind(':');
    if (colon == std::string_view::npos) return resolve(home, reference, depth);
    return resolve(reference.substr(0, colon), reference.substr(colon + 1), depth);
  }
};

}  // namespace

Capability app_capability() {
  Capability capability{
      .windows = {"main", "tamvo-battle-*", "private-*"},
      .local = true,
      .origins = {settings::kPlatformOrigin, settings::kSiblingOrigin,
                  std::string("https://*.") + settings::kPlatformDomain},
      .permissions = {},
  };
  for (std::string_view command : kAppCommands) {
    // Uses the same naming function and command list as the application's manifest, so these
    // references match its permissions.
    capability.permissions.push_back(allow_permission_name(command));
  }
  capability.permissions.emplace_back("core:default");
  return capability;
}

std::expected<ResolvedCommands, UnresolvedPermission> resolve_permissions(
    const shell::Manifests& manifests, std::span<const std::string> references) {
  Resolver resolver{manifests, {}, {}};
  for (const std::string& reference : references) {
    if (!resolver.resolve_reference(reference, kAppManifestName, 0)) {
      return std::unexpected(UnresolvedPermission{std::move(resolver.missing)});
    }
  }
  return std::move(resolver.result);
}

}  // namespace tq::context
