// The window commands: tamvo_window_ctl changes the calling window,
// tamvo_open_window opens (or brings forward) a further window on the
// panel's host. Task bodies: each takes its own arguments from the request
// and replies through it exactly once (null or an error text). Every window
// operation is awaited in turn.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/command.h"
#include "platform/shell/error.h"
#include "platform/shell/window.h"

namespace tq::app {

inline constexpr std::string_view kUnknownWindowOp = "tamvo_window_ctl: unknown op";
inline constexpr std::string_view kOpenWindowNoPanelAddress = "tamvo_open_window: no panel address";
inline constexpr std::string_view kOpenWindowBadAddress = "tamvo_open_window: bad address";
inline constexpr std::string_view kOpenWindowForeignHost = "tamvo_open_window: foreign host refused";
inline constexpr std::string_view kDefaultWindowTitle = "Tamvo";

// Arguments: "op" (text), "width"?, "height"? (numbers, logical pixels).
// Ops, matched exactly: "size", "close", "front", "framed", "frameless",
// "maximize", "fullscreen".
void tamvo_window_ctl(shell::CommandRequest& request);

// Arguments: "url" (text), "width"?, "height"?, "label"?, "title"?.
// The url must be https on the host of PANEL_URL.
void tamvo_open_window(shell::CommandRequest& request);

// tamvo_open_window against the given panel address instead of PANEL_URL
// (tests serve their pages on a host of their own).
void open_window_for_panel(shell::CommandRequest& request, std::string_view panel_url);

// The given title, also an empty one; kDefaultWindowTitle when none.
std::string default_window_title(std::optional<std::string> title);

// The built window, or the display text of the build's error.
std::expected<shell::Window, std::string> window_build_error_text(
    std::expected<shell::Window, shell::Error> built);

}  // namespace tq::app
