// The few Edge-webview (WebView2) calls that the offline page makes, with
// their Windows shapes: HRESULT results, out-parameters, a NavigationCompleted
// handler per webview. On Linux they are backed by WebKitGTK inside the
// shell library (platform/webview2/webkit/webkit_webview2.cpp); this header is
// the whole interface and carries no WebKit type.
#pragma once

#include <cstdint>
#include <functional>

namespace tq::webview2 {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// COREWEBVIEW2_WEB_ERROR_STATUS
enum WebErrorStatus : std::int32_t {
  kUnknown = 0,
  kCertificateCommonNameIsIncorrect = 1,
  kCertificateExpired = 2,
  kClientCertificateContainsErrors = 3,
  kCertificateRevoked = 4,
  kCertificateIsInvalid = 5,
  kServerUnreachable = 6,
  kTimeout = 7,
  kErrorHttpInvalidServerResponse = 8,
  kConnectionAborted = 9,
  kConnectionReset = 10,
  kDisconnected = 11,
  kCannotConnect = 12,
  kHostNameNotResolved = 13,
  kOperationCanceled = 14,
  kRedirectFailed = 15,
  kUnexpectedError = 16,
};

class NavigationCompletedEventArgs {
 public:
  virtual HRESULT get_IsSuccess(bool* is_success) = 0;
  virtual HRESULT get_WebErrorStatus(std::int32_t* status) = 0;

 protected:
  ~NavigationCompletedEventArgs() = default;
};

class CoreWebView2Settings {
 public:
  // FALSE: a failed load shows nothing of WebKit's own (an empty page).
  virtual HRESULT put_IsBuiltInErrorPageEnabled(bool enabled) = 0;

 protected:
  ~CoreWebView2Settings() = default;
};

class CoreWebView2;

// Called once per completed top-frame navigation, on the UI thread.
using NavigationCompletedHandler =
    std::function<HRESULT(CoreWebView2* sender, NavigationCompletedEventArgs* args)>;

class CoreWebView2 {
 public:
  // The settings object lives as long as the webview.
  virtual HRESULT get_Settings(CoreWebView2Settings** settings) = 0;
  virtual HRESULT add_NavigationCompleted(NavigationCompletedHandler handler,
                                          std::int64_t* token) = 0;
  // Shows `html` (UTF-16, NUL-terminated) as a page with an opaque origin;
  // its own completion is a success.
  virtual HRESULT NavigateToString(const char16_t* html) = 0;

 protected:
  ~CoreWebView2() = default;
};

class Controller {
 public:
  virtual HRESULT get_CoreWebView2(CoreWebView2** webview) = 0;

 protected:
  ~Controller() = default;
};

}  // namespace tq::webview2
