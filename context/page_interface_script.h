// The window shell's page interface script, injected into every page while
// the global script interface switch is on.
#pragma once

#include <string_view>

namespace tq::context {

// The command channel's page half (platform/shell/page_interface.h); the
// context carries it as its one interface script.
std::string_view page_interface_script();

}  // namespace tq::context
