/*
 * Decides by label, scheme and host whether a window shows the panel; the window form only
 * supplies its label and current address to the text form.
 */
#include "src/main/own_page.h"

#include "platform/url/url.h"
#include "src/main/panel_url.h"

namespace tq::app {

bool is_own_page_address(std::string_view label, std::string_view address) {
  if (label != "main") return false;
  const auto panel = weburl::parse(kPanelUrl);
  const auto page = weburl::parse(address);
  if (!panel || !page) return false;
  return page->scheme() == "https" && page->has_host() && page->host_text() == panel->host_text();
}

bool is_own_page(const shell::Window& window) {
  const auto address = window.current_url();
  // A window without a current address is not an own page.
  return address.has_value() && is_own_page_address(window.label(), *address);
}

}  // namespace tq::app
