// The speech commands: text spoken through speech-dispatcher's spd-say,
// found with `which`. Inline bodies: they run on the thread that delivers
// page calls, wait there for `which` and for each cancel, and reply through
// the request exactly once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/command.h"

namespace tq::app {

inline constexpr std::string_view kSpeechProgram = "spd-say";
inline constexpr std::string_view kNoTtsBackend = "no tts backend";

// "spd-say" when `which spd-say` ends with exit code 0; none when it fails
// or cannot be run.
std::optional<std::string> find_tts_backend();

// Replies whether a backend was found; probes once per process.
void tts_available(shell::CommandRequest& request);

// Arguments: "text" (text), "lang"? (text), "rate"? (number, 1.0 normal).
// Cancels earlier speech, then starts spd-say with the text and does not
// wait for it.
void tts_speak(shell::CommandRequest& request);

// Cancels all speech when there is a backend; always replies null.
void tts_stop(shell::CommandRequest& request);

}  // namespace tq::app
