// The init scripts that the shell registers for its windows: the page
// globals, then BRIDGE_SCRIPT.
#pragma once

#include <string>
#include <string_view>

namespace tq::app {

// The main window's: sets window.__TQ_PANEL_URL to `panel_url` and
// window.__TQ_BOOT_LANG to `boot_language` ("fa", "en", "ar" or empty).
std::string main_window_init_script(std::string_view panel_url, std::string_view boot_language);

// The other windows' (opened from a page): sets only window.__TQ_PANEL_URL.
std::string other_window_init_script(std::string_view panel_url);

}  // namespace tq::app
