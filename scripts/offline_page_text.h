// The text of the offline page that replaces the webview's error page when a
// top-level load of the main window fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tq::app {

// Replaces '&' (first, so no entity is escaped twice), '<', '>' and '"' by
// their entities. No other character changes, the apostrophe included.
std::string escape_html_text(std::string_view text);

// "کدِ خطا · error " followed by the status as a signed decimal number.
std::string offline_code_line(int web_error_status);

// The offline page: OFFLINE_PAGE_TEMPLATE with the escaped title in its
// title element and heading, the escaped code line of `web_error_status`,
// and `retry_url` as the address its script goes back to (on the button,
// and every 10 s). The retry address gets no HTML escaping: it is written
// as a script-safe string literal, so the script replaces the location with
// exactly that text.
std::string render_offline_page(std::string_view title, int web_error_status,
                                std::string_view retry_url);

// The webview's status for a navigation cancelled, for instance by a newer
// one. It is no outage, so it shows no offline page.
inline constexpr int kNavigationCanceledStatus = 14;

// What replaces a completed top-level navigation of the main window: nothing
// when it succeeded or was cancelled, else the offline page for its status.
// `retry_url` is always the panel address, never the address that failed.
std::optional<std::string> offline_page_for_navigation(bool is_success, int web_error_status,
                                                       std::string_view title,
                                                       std::string_view retry_url);

}  // namespace tq::app
