#include "context/access_table.h"

#include "platform/shell/access_check.h"

namespace tq::context {
namespace {

std::expected<std::vector<weburl::Glob>, PatternError> compile_windows(
    const std::vector<std::string>& texts) {
  std::vector<weburl::Glob> globs;
  globs.reserve(texts.size());
  for (const std::string& text : texts) {
    auto glob = weburl::Glob::compile(text);
    if (!glob) return std::unexpected(PatternError{PatternError::Kind::Window, text});
    globs.push_back(std::move(*glob));
  }
  return globs;
}

// The entries every command shares, in order: local content, then each origin.
std::expected<std::vector<shell::AccessEntry>, PatternError> entries_of(
    const Capability& capability) {
  auto windows = compile_windows(capability.windows);
  if (!windows) return std::unexpected(windows.error());
  std::vector<shell::AccessEntry> entries;
  if (capability.local) {
    entries.push_back({.context = {shell::PageContext::Local{}}, .windows = *windows});
  }
  for (const std::string& origin : capability.origins) {
    auto context = shell::remote_page_context(origin);
    if (!context) return std::unexpected(PatternError{PatternError::Kind::Origin, origin});
    entries.push_back({.context = std::move(*context), .windows = *windows});
  }
  return entries;
}

void add_all(shell::CommandAccess& access, const std::set<std::string, std::less<>>& names,
             const std::vector<shell::AccessEntry>& entries) {
  for (const std::string& name : names) access.emplace_hint(access.end(), name, entries);
}

}  // namespace

std::expected<shell::AccessTable, PatternError> build_access_table(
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
