// The three self-update page commands, run inline by the dispatcher. Each
// takes the calling window and its arguments, refuses a caller that is not
// the application's own page, and replies exactly once through the request.
#pragma once

#include "platform/shell/command.h"
#include "platform/shell/shell.h"
#include "src/update/update_actions.h"

namespace tq::update {

// "filename" text, "total"? unsigned 64-bit (absent or null: 0).
void tamvo_update_begin(shell::CommandRequest& request);
// "data" text: one base64 piece.
void tamvo_update_chunk(shell::CommandRequest& request);
void tamvo_update_install(shell::CommandRequest& request);

// What the commands reach through the application handle: the trust check
// with the settings of update_trust.h, process starts, the progress event
// and the exit request.
UpdateEnvironment update_environment(const shell::Shell& shell);

}  // namespace tq::update
