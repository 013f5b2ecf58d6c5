// The naming rule every manifest here follows: each command C has exactly
// one permission "allow-<C>" that allows it and one "deny-<C>" that denies
// it, with every "_" of C written as "-".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/shell/permission_manifest.h"

namespace tq::context {

std::string allow_permission_name(std::string_view command);
std::string deny_permission_name(std::string_view command);

// A manifest holding the allow and deny permission of every command and
// nothing else: no default set, no permission sets, no scope schema.
shell::Manifest manifest_of_commands(std::span<const std::string_view> commands);

}  // namespace tq::context
