// The application's own permission manifest, "__app-acl__".
#pragma once

#include <string_view>

#include "platform/shell/permission_manifest.h"

namespace tq::context {

inline constexpr std::string_view kAppManifestName = "__app-acl__";

// The allow and deny permission of every application command (40 in all);
// no default set, so naming the manifest alone grants nothing.
shell::Manifest build_app_manifest();

}  // namespace tq::context
