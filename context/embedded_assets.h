// The program's embedded asset table: the stub page "/index.html", Brotli-
// compressed at build time. The window shell serves it for local addresses.
#pragma once

#include <string_view>

#include "platform/shell/app_context.h"

namespace tq::context {

inline constexpr std::string_view kStubPageKey = "/index.html";

// A fresh table referring to the program's static bytes.
shell::EmbeddedAssets embedded_assets();

}  // namespace tq::context
