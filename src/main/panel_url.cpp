/*
 * Picks the start address, falling back to the built-in one at the first check the argument fails.
 */
#include "src/main/panel_url.h"

#include "platform/url/url.h"

namespace tq::app {

std::string choose_panel_url(std::optional<std::string_view> argument) {
  if (!argument) return kPanelUrl;
  const auto given = weburl::parse(*argument);
  const auto panel = weburl::parse(kPanelUrl);
  if (!given || !panel) return kPanelUrl;
  if (given->scheme() != "https" || !given->has_host()) return kPanelUrl;
  if (given->host_text() != panel->host_text()) return kPanelUrl;
  // Keeps the argument's own text, not the parser's serialised form.
  return std::string(*argument);
}

}  // namespace tq::app
