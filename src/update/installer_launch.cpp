/*
 * Describes, without starting it, the process that opens an installer; update_install hands the
 * result to its start_process hook.
 */
#include "src/update/installer_launch.h"

#include "src/update/installer_name.h"

namespace tq::update {

os::ProcessSpec installer_launch(const std::filesystem::path& installer) {
  os::ProcessSpec spec;
  spec.output = os::Stream::Discard;
  spec.error = os::Stream::Discard;
  const auto kind = installer_kind(installer.filename().native());
  if (kind == InstallerKind::Exe || kind == InstallerKind::Msi) {
    // `start` is built into cmd, not a program of its own.
    spec.program = "cmd";
    // The empty argument is the window title that `start` takes first.
    spec.args = {"/C", "start", "", installer.native(), "/S", "/UPDATE", "/R"};
    spec.no_console_window = true;
  } else if (kind == InstallerKind::AppImage) {
    spec.program = installer;
  } else {
    // Both ".deb" and unrecognised names land here.
    spec.program = "xdg-open";
    spec.args = {installer.native()};
  }
  return spec;
}

}  // namespace tq::update
