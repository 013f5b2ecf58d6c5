// The access check of the command channel: may this page call this command?
// A pure function of the access table (platform/shell/app_context.h) and the
// call's attribution; the channel runs it on every call before dispatch.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/shell/app_context.h"
#include "platform/url/url.h"
#include "platform/url/url_pattern.h"

namespace tq::shell {

// A page the shell served itself from the embedded assets.
struct LocalContent {};

// Where the calling frame's document is: local content, or a remote address
// (referred to, not copied; it must outlive the call).
using PageOrigin = std::variant<LocalContent, std::reference_wrapper<const weburl::Url>>;

// Admitted when `denied` does not hold `command` and one of its `allowed`
// entries fits the page, and the webview label or the window label. The
// refusal is the text the page receives: "Command <name> not allowed by ACL".
std::expected<void, std::string> check_access(const AccessTable& table, std::string_view command,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const PageOrigin& page);

enum class OriginPatternError {
  Syntax,   // not a URL Pattern constructor string
  Compile,  // a component does not compile
};

// Compiles an origin text of the access table ("https://app.example",
// "https://*.example") the way remote entries are matched: read as a URL
// Pattern constructor string, an absent, empty or "/" path becomes "*", an
// absent or empty search or hash becomes "*". The origin then admits every
// path, query and fragment; ports and user information are URL Pattern's
// (no port written: the scheme's default port only).
std::expected<weburl::UrlPattern, OriginPatternError> compile_origin_pattern(
    std::string_view origin_text);

// The remote entry for `origin_text`, text kept as written.
std::expected<PageContext, OriginPatternError> remote_page_context(std::string_view origin_text);

}  // namespace tq::shell
