// The address the main window opens: the built-in panel address, or the
// first command-line argument when that is an https address on the panel's
// own host (how a second instance is opened on another platform page).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tq/settings.h"

namespace tq::app {

inline const std::string kPanelUrl =
    std::string(settings::kPlatformOrigin) + "/app/tessolin?standalone=1&sv=1.0.0.14";

// `argument` unchanged when it parses, is https and has the panel's host
// (compared as the URL parser serialises hosts); PANEL_URL otherwise.
std::string choose_panel_url(std::optional<std::string_view> argument);

}  // namespace tq::app
