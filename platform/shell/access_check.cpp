/*
 * Decides whether a page may call a command, and compiles the origin texts that remote entries are
 * matched with. check_access refuses by name first, then looks for one entry that fits both a
 * label and the page; it reads the table and keeps no state. remote_page_context wraps the result
 * of compile_origin_pattern in the context whose pattern page_fits later tests against the calling
 * page's address.
 */
#include "platform/shell/access_check.h"

#include <algorithm>

#include <fmt/format.h>

namespace tq::shell {
namespace {

std::string refusal(std::string_view command) {
  return fmt::format("Command {} not allowed by ACL", command);
}

// The kind of entry and the kind of page must agree before a pattern is tried: a remote entry does
// not admit local content, nor a local entry a remote address.
bool page_fits(const PageContext& context, const PageOrigin& page) {
  if (const auto* remote = context.remote()) {
    const auto* url = std::get_if<std::reference_wrapper<const weburl::Url>>(&page);
    return url != nullptr && remote->pattern.matches(url->get());
  }
  return std::holds_alternative<LocalContent>(page);
}

// An empty list matches nothing, so an entry without any globs admits no caller.
bool any_matches(const std::vector<weburl::Glob>& globs, std::string_view label) {
  return std::any_of(globs.begin(), globs.end(),
                     [label](const weburl::Glob& glob) { return glob.matches(label); });
}

bool absent_or_empty(const std::optional<std::string>& component) {
  return !component || component->empty();
}

}  // namespace

std::expected<void, std::string> check_access(const AccessTable& table, std::string_view command,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const PageOrigin& page) {
  // Only the key counts here: the entries stored under a denied name are not looked at, so the
  // refusal holds for every window and page.
  if (table.denied.contains(command)) return std::unexpected(refusal(command));
  auto it = table.allowed.find(command);
  if (it == table.allowed.end()) return std::unexpected(refusal(command));
  for (const AccessEntry& entry : it->second) {
    // Labels are cheaper to test than an address against a URL pattern.
    if (!any_matches(entry.webviews, webview_label) && !any_matches(entry.windows, window_label)) {
      continue;
    }
    // Label and page must fit within the same entry; a label match in one and a page match in
    // another do not add up. A misfit only moves on to the next entry.
    if (page_fits(entry.context, page)) return {};
  }
  return std::unexpected(refusal(command));
}

std::expected<weburl::UrlPattern, OriginPatternError> compile_origin_pattern(
    std::string_view origin_text) {
  auto init = weburl::parse_constructor_string(origin_text);
  if (!init) return std::unexpected(OriginPatternError::Syntax);
  if (absent_or_empty(init->pathname) || *init->pathname == "/") init->pathname = "*";
  if (absent_or_empty(init->search)) init->search = "*";
  if (absent_or_empty(init->hash)) init->hash = "*";
  auto pattern = weburl::UrlPattern::compile(*init);
  if (!pattern) return std::unexpected(OriginPatternError::Compile);
  return std::move(*pattern);
}

std::expected<PageContext, OriginPatternError> remote_page_context(std::string_view origin_text) {
  auto pattern = compile_origin_pattern(origin_text);
  if (!pattern) return std::unexpected(pattern.error());
  return PageContext{PageContext::Remote{std::string(origin_text), std::move(*pattern)}};
}

}  // namespace tq::shell
