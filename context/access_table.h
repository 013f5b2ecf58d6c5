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

// Window globs always compile; an origin text may not.
struct BadOriginPattern {
  std::string text;  // as written
};

std::expected<shell::AccessTable, BadOriginPattern> build_access_table(
    const Capability& capability, const ResolvedCommands& commands);

}  // namespace tq::context
