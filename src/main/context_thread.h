// Builds the application context on a thread of its own with an 8 MiB stack
// (the access table's patterns are compiled there) and joins it.
#pragma once

#include <expected>

#include "context/context_builder.h"

namespace tq::app {

// Ends the process with "unable to create thread with 8MiB stack" when the
// thread cannot be started.
std::expected<shell::AppContext, context::ContextError> build_context_on_big_stack(
    shell::EmbeddedAssets assets);

}  // namespace tq::app
