// The default window icon: 16 x 16, 8-bit RGBA, rows from the top, with
// transparent corners that round the picture.
#pragma once

#include "platform/shell/app_context.h"

namespace tq::context {

// Refers to static pixels.
shell::WindowIcon default_window_icon();

}  // namespace tq::context
