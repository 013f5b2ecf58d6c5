// The offline page: when a top-level load of the main window fails, the
// webview shows our own bilingual page instead of its error page, and that
// page goes back to the panel address by itself.
#pragma once

#include <string>

#include "platform/webview2/webview2.h"

namespace tq::app {

struct OfflineHookData {
  std::string title;      // the window's title, shown in the page
  std::string retry_url;  // always the panel address, never the one that failed
};

// Turns the webview's own error page off and registers the handler for the
// life of the webview. Every failure of the webview's calls is absorbed:
// without a webview there is no hook.
void install_offline_page_hook(OfflineHookData data, webview2::Controller& controller);

// One completed navigation: a failure other than a cancelled load shows the
// offline page with its status in the code line.
void show_offline_page(const OfflineHookData& data, webview2::CoreWebView2* sender,
                       webview2::NavigationCompletedEventArgs* args);

}  // namespace tq::app
