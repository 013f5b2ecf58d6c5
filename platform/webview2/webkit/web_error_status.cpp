#include "platform/webview2/webkit/web_error_status.h"

#include <webkit2/webkit2.h>

#include "platform/webview2/webview2.h"

namespace tq::webview2 {
namespace {

// libsoup's session errors reach us by their quark; we do not link libsoup.
GQuark soup_session_error() {
  return g_quark_from_static_string("soup-session-error-quark");
}
constexpr int kSoupParsing = 0;
constexpr int kSoupTooManyRedirects = 2;
constexpr int kSoupRedirectNoLocation = 4;
constexpr int kSoupRedirectBadUri = 5;

std::int32_t tls_status(GTlsCertificateFlags flags) {
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return kCertificateCommonNameIsIncorrect;
  if (flags & G_TLS_CERTIFICATE_EXPIRED) return kCertificateExpired;
  if (flags & G_TLS_CERTIFICATE_REVOKED) return kCertificateRevoked;
  return kCertificateIsInvalid;
}

}  // namespace

std::int32_t web_error_status(GQuark domain, int code, GTlsCertificateFlags tls_flags) {
  if (domain == G_TLS_ERROR) {
    if (code == G_TLS_ERROR_CERTIFICATE_REQUIRED) return kClientCertificateContainsErrors;
    return tls_status(tls_flags);
  }
  if (tls_flags != 0) return tls_status(tls_flags);
  if (domain == G_RESOLVER_ERROR) return kHostNameNotResolved;
  if (domain == WEBKIT_NETWORK_ERROR && code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return kOperationCanceled;
  }
  if (domain == G_IO_ERROR) {
    switch (code) {
      case G_IO_ERROR_CONNECTION_REFUSED:
        return kCannotConnect;
      case G_IO_ERROR_HOST_UNREACHABLE:
        return kServerUnreachable;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return kDisconnected;
      case G_IO_ERROR_TIMED_OUT:
        return kTimeout;
      // ECONNRESET and EPIPE both arrive as CONNECTION_CLOSED (the same
      // value as BROKEN_PIPE): GLib does not tell a reset from an abort.
      case G_IO_ERROR_CONNECTION_CLOSED:
        return kConnectionReset;
      case G_IO_ERROR_CANCELLED:
        return kOperationCanceled;
      default:
        return kUnknown;
    }
  }
  if (domain == soup_session_error()) {
    switch (code) {
      case kSoupParsing:
        return kErrorHttpInvalidServerResponse;
      case kSoupTooManyRedirects:
      case kSoupRedirectNoLocation:
      case kSoupRedirectBadUri:
        return kRedirectFailed;
      default:
        return kUnknown;
    }
  }
  return kUnknown;
}

}  // namespace tq::webview2
