// Which signers the update's trust check accepts. A default build asks the
// system's debsig policies only; the demo build also hands over the demo
// platform's policy folders, as it trusts the demo's certificate. Tests
// register their own as managed state.
#pragma once

#include <filesystem>

#include "platform/shell/shell.h"
#include "platform/trust/trust.h"

namespace tq::update {

// Managed state; when registered it wins over the build's default.
struct UpdateTrust {
  trust::TrustSettings settings;
};

// The settings for `shell`: its UpdateTrust, else the build's default.
trust::TrustSettings update_trust_settings(const shell::Shell& shell);

// The build's default: the system's folders; in the demo build the demo
// platform's "debsig/policies" and "debsig/keyrings" under
// $XDG_RUNTIME_DIR/tamvo-demo when both are there.
trust::TrustSettings default_trust_settings();

// The demo platform's debsig folders inside its state folder.
trust::DebsigFolders demo_debsig_folders(const std::filesystem::path& state_folder);

}  // namespace tq::update
