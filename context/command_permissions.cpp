/*
 * Builds manifests keyed by the same two naming functions that callers use to form references, so
 * both sides spell a permission alike.
 */
#include "context/command_permissions.h"

#include <algorithm>

namespace tq::context {
namespace {

std::string hyphenated(std::string_view prefix, std::string_view command) {
  std::string name(prefix);
  name.append(command);
  // Starts after the prefix, so only the command is rewritten: "tamvo_open_window" gives
  // "allow-tamvo-open-window". Commands that differ only in "_" and "-" would get the same name,
  // so a list must not hold such a pair.
  std::replace(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), '_', '-');
  return name;
}

void insert(shell::Manifest& manifest, std::string identifier, std::string_view command,
            bool allows) {
  shell::Permission permission;
  // Copied here because the key takes the original by move below.
  permission.identifier = identifier;
  (allows ? permission.commands_allowed : permission.commands_denied).emplace_back(command);
  manifest.permissions.emplace(std::move(identifier), std::move(permission));
}

}  // namespace

std::string allow_permission_name(std::string_view command) {
  return hyphenated("allow-", command);
}

std::string deny_permission_name(std::string_view command) {
  return hyphenated("deny-", command);
}

shell::Manifest manifest_of_commands(std::span<const std::string_view> commands) {
  shell::Manifest manifest;
  for (std::string_view command : commands) {
    insert(manifest, allow_permission_name(command), command, true);
  }
  for (std::string_view command : commands) {
    insert(manifest, deny_permission_name(command), command, false);
  }
  return manifest;
}

}  // namespace tq::context
