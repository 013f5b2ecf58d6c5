#include "scripts/offline_page_text.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "scripts/embedded_scripts.h"
#include "scripts/js_literal.h"

namespace tq::app {

std::string escape_html_text(std::string_view text) {
  // One pass gives the same result as replacing '&' first and then the
  // others: no entity written here is looked at again.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string offline_code_line(int web_error_status) {
  return fmt::format("کدِ خطا · error {}", web_error_status);
}

std::string render_offline_page(std::string_view title, int web_error_status,
                                std::string_view retry_url) {
  const std::string escaped_title = escape_html_text(title);
  const std::string escaped_code_line = escape_html_text(offline_code_line(web_error_status));
  const std::string retry_literal = js_string_literal_for_html_script(retry_url);
  const std::array<std::pair<std::string_view, std::string_view>, 3> holes{{
      {"{{TITLE}}", escaped_title},
      {"{{CODE_LINE}}", escaped_code_line},
      {"{{RETRY_URL_LITERAL}}", retry_literal},
  }};

  // A single pass over the template: text put into one hole is never
  // searched for another hole.
  const std::string_view page = OFFLINE_PAGE_TEMPLATE;
  std::string out;
  out.reserve(page.size() + 2 * escaped_title.size() + escaped_code_line.size() +
              retry_literal.size());
  std::size_t at = 0;
  while (at < page.size()) {
    const std::size_t open = page.find("{{", at);
    if (open == std::string_view::npos) break;
    bool filled = false;
    for (const auto& [marker, value] : holes) {
      if (page.substr(open).starts_with(marker)) {
        out.append(page, at, open - at);
        out.append(value);
        at = open + marker.size();
        filled = true;
        break;
      }
    }
    if (!filled) {
      out.append(page, at, open + 2 - at);
      at = open + 2;
    }
  }
  out.append(page.substr(at));
  return out;
}

std::optional<std::string> offline_page_for_navigation(bool is_success, int web_error_status,
                                                       std::string_view title,
                                                       std::string_view retry_url) {
  if (is_success || web_error_status == kNavigationCanceledStatus) return std::nullopt;
  return render_offline_page(title, web_error_status, retry_url);
}

}  // namespace tq::app
