// The gate and ready commands: small checks that the calling page is the
// application's own page.
#pragma once

#include <string_view>

#include "platform/shell/command.h"

namespace tq::app {

inline constexpr std::string_view kGateNotOwnPage = "gate: not the application's own page";
inline constexpr std::string_view kReadyNotOwnPage = "ready: not the application's own page";

// Shows the calling window (nothing else: no focus, size or navigation).
void tamvo_gate_open(shell::CommandRequest& request);
void tamvo_gate_show(shell::CommandRequest& request);

// Replies null on the application's own page; no other effect.
void tamvo_app_ready(shell::CommandRequest& request);

}  // namespace tq::app
