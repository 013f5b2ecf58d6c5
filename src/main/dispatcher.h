// The handler of page commands: routes each of the seventeen served names to
// its body, inline or as a task on the runtime.
#pragma once

#include <string_view>

#include "platform/shell/command.h"

namespace tq::app {

// The answer of a name whose body is not part of this build yet.
inline constexpr std::string_view kNotAvailable = "not available in this build";

// True when `request.command` is one of the served names (matched byte for
// byte): an inline body has replied, or a task that will reply has been
// started (the request is then moved into it). False for any other name;
// the request is left untouched and the channel answers "Command <name> not
// found".
bool dispatch_command(shell::CommandRequest& request);

// The one-shot form: takes the request and dispatches it.
bool dispatch_command_once(shell::CommandRequest request);

}  // namespace tq::app
