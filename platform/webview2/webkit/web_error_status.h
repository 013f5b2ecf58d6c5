// WebKit load failures as the Edge webview's COREWEBVIEW2_WEB_ERROR_STATUS
// numbers. The whole table is here.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace tq::webview2 {

// `tls_flags`: what load-failed-with-tls-errors reported for this load (0
// when it did not fire).
std::int32_t web_error_status(GQuark domain, int code, GTlsCertificateFlags tls_flags);

}  // namespace tq::webview2
