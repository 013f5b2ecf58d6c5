#include "platform/webview2/webkit/webkit_webview2.h"

#include <memory>

#include "platform/webview2/webkit/web_error_status.h"

namespace tq::webview2 {
namespace {

class CompletedArgs final : public NavigationCompletedEventArgs {
 public:
  CompletedArgs(bool success, std::int32_t status) : success_(success), status_(status) {}
  HRESULT get_IsSuccess(bool* is_success) override {
    if (is_success == nullptr) return E_POINTER;
    *is_success = success_;
    return S_OK;
  }
  HRESULT get_WebErrorStatus(std::int32_t* status) override {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
  }

 private:
  bool success_;
  std::int32_t status_;
};

}  // namespace

WebKitWebView2::WebKitWebView2(WebKitWebView* view) : view_(view) {
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
}

WebKitWebView2::~WebKitWebView2() {
  g_signal_handlers_disconnect_by_data(view_, this);
}

HRESULT WebKitWebView2::get_CoreWebView2(CoreWebView2** webview) {
  if (webview == nullptr) return E_POINTER;
  *webview = this;
  return S_OK;
}

HRESULT WebKitWebView2::get_Settings(CoreWebView2Settings** settings) {
  if (settings == nullptr) return E_POINTER;
  *settings = this;
  return S_OK;
}

HRESULT WebKitWebView2::add_NavigationCompleted(NavigationCompletedHandler handler,
                                                std::int64_t* token) {
  if (!handler) return E_POINTER;
  handlers_.push_back(std::move(handler));
  if (token != nullptr) *token = static_cast<std::int64_t>(handlers_.size());
  return S_OK;
}

HRESULT WebKitWebView2::NavigateToString(const char16_t* html) {
  if (html == nullptr) return E_POINTER;
  static_assert(sizeof(char16_t) == sizeof(gunichar2));
  gchar* utf8 =
      g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(html), -1, nullptr, nullptr, nullptr);
  if (utf8 == nullptr) return E_FAIL;
  // No base address: the page has an opaque origin, like the Edge webview's.
  webkit_web_view_load_html(view_, utf8, nullptr);
  g_free(utf8);
  return S_OK;
}

HRESULT WebKitWebView2::put_IsBuiltInErrorPageEnabled(bool enabled) {
  builtin_error_page_ = enabled;
  return S_OK;
}

void WebKitWebView2::complete(bool success, std::int32_t status) {
  CompletedArgs args(success, status);
  // A handler may add handlers or navigate; walk a copy.
  auto handlers = handlers_;
  for (auto& handler : handlers) handler(this, &args);
}

void WebKitWebView2::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebKitWebView2*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    self->pending_ = true;
    self->finish_after_failure_ = false;
    self->tls_flags_ = GTlsCertificateFlags(0);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    if (self->finish_after_failure_) {
      self->finish_after_failure_ = false;
    } else if (self->pending_) {
      self->pending_ = false;
      self->complete(true, kUnknown);
    }
  }
}

gboolean WebKitWebView2::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                        gpointer data) {
  auto* self = static_cast<WebKitWebView2*>(data);
  bool suppress = !self->builtin_error_page_;
  if (self->pending_) {
    self->pending_ = false;
    self->finish_after_failure_ = true;
    std::int32_t status = error == nullptr
                              ? kUnknown
                              : web_error_status(error->domain, error->code, self->tls_flags_);
    self->complete(false, status);
  }
  return suppress ? TRUE : FALSE;
}

gboolean WebKitWebView2::on_tls_errors(WebKitWebView*, gchar*, GTlsCertificate*,
                                       GTlsCertificateFlags errors, gpointer data) {
  static_cast<WebKitWebView2*>(data)->tls_flags_ = errors;
  return FALSE;  // load-failed follows with the TLS error
}

}  // namespace tq::webview2
