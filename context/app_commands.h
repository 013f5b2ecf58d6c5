// The application's own page commands, as the access table admits them.
#pragma once

#include <array>
#include <string_view>

namespace tq::context {

// In byte order. The dispatcher serves all but the three qeno_ ones, which
// have no body.
inline constexpr std::array<std::string_view, 20> kAppCommands = {
    "qeno_devtools",
    "qeno_private_window",
    "qeno_set_options",
    "tamvo_app_ready",
    "tamvo_gate_open",
    "tamvo_gate_show",
    "tamvo_open_app_window",
    "tamvo_open_window",
    "tamvo_signin_forget",
    "tamvo_signin_forget_here",
    "tamvo_signin_mint",
    "tamvo_signin_share",
    "tamvo_signin_state",
    "tamvo_update_begin",
    "tamvo_update_chunk",
    "tamvo_update_install",
    "tamvo_window_ctl",
    "tts_available",
    "tts_speak",
    "tts_stop",
};

}  // namespace tq::context
