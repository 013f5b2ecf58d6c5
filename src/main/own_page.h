// Whether a window shows the application's own page: the main window on an
// https address of the panel's host. The gate, ready, update and most
// sign-in commands run only there.
#pragma once

#include <string_view>

#include "platform/shell/window.h"

namespace tq::app {

// True only when the window is labelled exactly "main" and its committed
// address has the scheme "https" and the host of the built-in PANEL_URL
// (port and path not compared). Every parse or read failure is false.
bool is_own_page(const shell::Window& window);

// The same rule on a label and an address, for callers that have them.
bool is_own_page_address(std::string_view label, std::string_view address);

}  // namespace tq::app
