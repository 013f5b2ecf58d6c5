/*
 * Chooses the settings for a trust check: registered state first, else the build's default, which
 * outside the demo build is a plain TrustSettings.
 */
#include "src/update/update_trust.h"

#include "platform/os/environment.h"

namespace tq::update {

trust::TrustSettings update_trust_settings(const shell::Shell& shell) {
  if (const auto managed = shell.state_of<UpdateTrust>()) return managed->settings;
  return default_trust_settings();
}

trust::DebsigFolders demo_debsig_folders(const std::filesystem::path& state_folder) {
  return {state_folder / "debsig" / "policies", state_folder / "debsig" / "keyrings"};
}

trust::TrustSettings default_trust_settings() {
  trust::TrustSettings settings;
#if TQ_DEMO_TRUST
  const auto runtime = os::env_bytes("XDG_RUNTIME_DIR");
  // An unset, empty or relative value leaves the settings as constructed.
  if (runtime && runtime->starts_with('/')) {
    auto folders = demo_debsig_folders(std::filesystem::path(*runtime) / "tamvo-demo");
    std::error_code error;
    // With the error_code overloads a missing folder counts as false instead of throwing.
    if (std::filesystem::is_directory(folders.policies, error) &&
        std::filesystem::is_directory(folders.keyrings, error)) {
      settings.debsig_folders = std::move(folders);
    }
  }
#endif
  return settings;
}

}  // namespace tq::update
