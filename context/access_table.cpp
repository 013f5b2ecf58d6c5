/*
 * Expands a capability and its resolved commands into access entries for each command. entries_of
 * builds one shared list first, and add_all then copies it under each allowed and each denied
 * name, so both halves of the table carry the same contexts and windows. A single origin that
 * doesn't compile ends the build before any table exists.
 */
#include "context/access_table.h"

#include "platform/shell/access_check.h"

namespace tq::context {
namespace {

// The entries every command shares, in order: local content, then each origin.
std::expected<std::vector<shell::AccessEntry>, BadOriginPattern> entries_of(
    const Capability& capability) {
  const std::vector<weburl::Glob> windows(capability.windows.begin(), capability.windows.end());
  std::vector<shell::AccessEntry> entries;
  // With local content and three origins, as app_capability sets them, this runs four times, so
  // each command gets four entries.
  auto add = [&](shell::PageContext context) {
    entries.push_back({.context = std::move(context),
                       .windows = windows,
                       .webviews = {},
                       .scope_id = std::nullopt});
  };
  if (capability.local) add({shell::PageContext::Local{}});
  for (const std::string& origin : capability.origins) {
    auto context = shell::remote_page_context(origin);
    if (!context) return std::unexpected(BadOriginPattern{origin});
    add(std::move(*context));
  }
  return entries;
}

void add_all(shell::CommandAccess& access, const std::set<std::string, std::less<>>& names,
             const std::vector<shell::AccessEntry>& entries) {
  // The names come out of the set in ascending order, so the end is the right place for each in a
  // table sorted the same way.
  for (const std::string& name : names) access.emplace_hint(access.end(), name, entries);
}

}  // namespace

std::expected<shell::AccessTable, BadOriginPattern> build_access_table(
    const Capability& capability, const ResolvedCommands& commands) {
  // Each pattern text is compiled once; every command's entries are copies.
  auto entries = entries_of(capability);
  if (!entries) return std::unexpected(entries.error());
  shell::AccessTable table;
  add_all(table.allowed, commands.allowed, *entries);
  add_all(table.denied, commands.denied, *entries);
  return table;
}

}  // namespace tq::context
