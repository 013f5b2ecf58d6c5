// Turns the capability and its resolved command names into the access table
// the window shell checks: every command gets one entry for local content
// (when the capability admits it) and one per origin, each naming the
// capability's windows.
#pragma once

#include <expected>
#include <string>

#include "context/capability.h"
#include "platform/shell/app_context.h"

namespace tq::context {

struct PatternError {
  enum class Kind { Window, Origin };
  Kind kind;
  std::string text;  // the pattern as written
};

std::expected<shell::AccessTable, PatternError> build_access_table(
    const Capability& capability, const ResolvedCommands& commands);

}  // namespace tq::context
