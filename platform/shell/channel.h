// The command channel's logic: every raw call from a page goes through here
// once. It decodes the call, runs the access check on the calling frame's
// own address and the window label, serves the event commands, hands other
// admitted calls to the product's handler, and makes sure of exactly one
// reply.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/backend.h"

namespace tq::shell {

class ShellCore;

void handle_call(ShellCore& core, backend::RawCall call);

// "Command NAME not found", for a name nobody serves.
std::string not_found_text(std::string_view command);

}  // namespace tq::shell
