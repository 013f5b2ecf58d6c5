/*
 * Derives the manifest from kAppCommands, so a name added there gains both its permissions.
 */
#include "context/app_manifest.h"

#include "context/app_commands.h"
#include "context/command_permissions.h"

namespace tq::context {

shell::Manifest build_app_manifest() {
  return manifest_of_commands(kAppCommands);
}

}  // namespace tq::context
