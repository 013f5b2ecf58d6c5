// The Edge-webview calls of webview2.h over one WebKitWebView. Lives in the
// shell library; UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <vector>

#include "platform/webview2/webview2.h"

namespace tq::webview2 {

class WebKitWebView2 final : public Controller, public CoreWebView2, public CoreWebView2Settings {
 public:
  explicit WebKitWebView2(WebKitWebView* view);
  ~WebKitWebView2();
  WebKitWebView2(const WebKitWebView2&) = delete;
  WebKitWebView2& operator=(const WebKitWebView2&) = delete;

  // Controller
  HRESULT get_CoreWebView2(CoreWebView2** webview) override;
  // CoreWebView2
  HRESULT get_Settings(CoreWebView2Settings** settings) override;
  HRESULT add_NavigationCompleted(NavigationCompletedHandler handler, std::int64_t* token) override;
  HRESULT NavigateToString(const char16_t* html) override;
  // CoreWebView2Settings
  HRESULT put_IsBuiltInErrorPageEnabled(bool enabled) override;

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                                 GError* error, gpointer self);
  static gboolean on_tls_errors(WebKitWebView* view, gchar* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self);
  void complete(bool success, std::int32_t status);

  WebKitWebView* view_;
  bool builtin_error_page_ = true;
  std::vector<NavigationCompletedHandler> handlers_;
  // The top-frame navigation waiting for its completion, and whether the
  // FINISHED still to come belongs to one that already failed.
  bool pending_ = false;
  bool finish_after_failure_ = false;
  GTlsCertificateFlags tls_flags_ = GTlsCertificateFlags(0);
};

}  // namespace tq::webview2
