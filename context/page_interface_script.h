// The window shell's page interface script, injected into every page while
// the global script interface switch is on.
#pragma once

#include <string_view>

namespace tq::context {

// Placeholder until the command channel's script is embedded here; the
// context carries whatever this returns as its one interface script.
std::string_view page_interface_script();

}  // namespace tq::context
