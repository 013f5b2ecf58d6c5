/*
 * Replaces a failed page load with HTML built in memory. The installer subscribes to completed
 * navigations and keeps the title and retry address in a shared constant; each event passes it to
 * the handler, which asks offline_page_for_navigation whether a page is due and gives the result
 * to the webview as UTF-16.
 */
#include "src/main/offline_page_hook.h"

#include <memory>

#include "platform/text/utf.h"
#include "scripts/offline_page_text.h"

namespace tq::app {

void install_offline_page_hook(OfflineHookData data, webview2::Controller& controller) {
  webview2::CoreWebView2* webview = nullptr;
  if (controller.get_CoreWebView2(&webview) != webview2::S_OK || webview == nullptr) return;

  webview2::CoreWebView2Settings* settings = nullptr;
  if (webview->get_Settings(&settings) == webview2::S_OK && settings != nullptr) {
    (void)settings->put_IsBuiltInErrorPageEnabled(false);
  }

  // The handler outlives this call, so it shares ownership of the data instead of referring to the
  // parameter.
  auto shared = std::make_shared<const OfflineHookData>(std::move(data));
  std::int64_t token = 0;
  (void)webview->add_NavigationCompleted(
      [shared](webview2::CoreWebView2* sender, webview2::NavigationCompletedEventArgs* args) {
        show_offline_page(*shared, sender, args);
        return webview2::S_OK;
      },
      &token);
}

void show_offline_page(const OfflineHookData& data, webview2::CoreWebView2* sender,
                       webview2::NavigationCompletedEventArgs* args) {
  if (sender == nullptr || args == nullptr) return;
  bool is_success = false;
  // A result that cannot be read counts as a failure, with status 0 if that is unreadable too.
  if (args->get_IsSuccess(&is_success) != webview2::S_OK) is_success = false;
  std::int32_t status = 0;
  if (args->get_WebErrorStatus(&status) != webview2::S_OK) status = 0;

  const auto page = offline_page_for_navigation(is_success, status, data.title, data.retry_url);
  if (!page) return;
  const auto utf16le = text::utf8_to_utf16le(*page);
  if (!utf16le) return;
  std::u16string html;
  html.reserve(utf16le->size() / 2);
  // Joins two bytes, low byte first, into one code unit: 0x16 0x04 becomes 0x0416.
  for (std::size_t i = 0; i + 1 < utf16le->size(); i += 2) {
    html.push_back(static_cast<char16_t>((*utf16le)[i] | ((*utf16le)[i + 1] << 8)));
  }
  (void)sender->NavigateToString(html.c_str());
}

}  // namespace tq::app
