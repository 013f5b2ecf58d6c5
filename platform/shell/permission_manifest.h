// Named permissions: what the resolved access table was made from. Kept in
// the application context so that a permission name ("core:default",
// "core:window:default", "allow-title") can be looked up.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"

namespace tq::shell {

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::vector<json::Value>> scope_allow;
  std::optional<std::vector<json::Value>> scope_deny;
  std::optional<std::vector<std::string>> platforms;  // absent: every platform
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Members: a permission or set identifier of the same manifest, or a
  // qualified "<manifest>:<identifier>" name of another manifest.
  std::vector<std::string> permissions;
};

struct Manifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
  std::optional<json::Value> global_scope_schema;
};

// Manifest name ("__app-acl__", "core", "core:window", ...) -> manifest.
using Manifests = std::map<std::string, Manifest, std::less<>>;

}  // namespace tq::shell
