// How a verified installer is started, chosen by its file name.
#pragma once

#include <filesystem>

#include "platform/os/process.h"

namespace tq::update {

// ".exe" and ".msi": `cmd /C start "" PATH /S /UPDATE /R` without a console
// window; ".appimage": the file itself; anything else: `xdg-open PATH`. The
// program's output is discarded and its input inherited.
os::ProcessSpec installer_launch(const std::filesystem::path& installer);

}  // namespace tq::update
