// The sign-out watch: when another shell of the maker (or tamvo_signin_forget)
// signs out everywhere, the "signed-out-at" stamp grows; the main window then
// loses its browsing data and goes to the sign-in wall, so no page of this
// application stays signed in. Setup starts the watch thread and the focus
// handler only while the shared sign-in is on at start.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/shell/window.h"

namespace tq::app {

inline constexpr std::chrono::milliseconds kSignedOutWatchPeriod{1'500};

// When the stamp is newer than LAST_SEEN_SIGNED_OUT_AT: takes it as seen,
// logs, clears the window's browsing data and navigates to `wall` (when it
// parses), answering whether that navigation was accepted. Otherwise answers
// whether the window still exists (its address can be read). Works from any
// thread, the event loop's included.
bool check_signed_out_elsewhere(const shell::Window& window, const std::string& wall);

// The watch thread's body: a check every 1.5 s, the first 1.5 s after the
// start, until a check answers false (the window is gone or the navigation
// failed).
void signed_out_watch_loop(shell::Window window, std::string panel_url);

// The main window's event listener: a check whenever it gains focus; every
// other event is ignored.
std::function<void(shell::WindowEvent)> window_focus_handler(shell::Window window,
                                                             std::string panel_url);

}  // namespace tq::app
