// The HTTPS client of the platform's sign-in calls: 4 s to connect, 8 s until
// the reply's head, then 8 s of its own for reading a 2xx body, and its own
// User-Agent. A new one is made for every operation, so connections are
// never shared between operations.
#pragma once

#include <chrono>

#include "platform/http/client.h"
#include "platform/http/client_options.h"

namespace tq::signin {

inline constexpr std::chrono::milliseconds kSigninConnectTimeout{4'000};
// From the start of a request until the reply's head has arrived.
inline constexpr std::chrono::milliseconds kSigninHeadTimeout{8'000};
// For reading a 2xx body, from the start of reading.
inline constexpr std::chrono::milliseconds kSigninBodyTimeout{8'000};
inline constexpr char kSigninUserAgent[] = "TamvoDesktop-Signin/0.1.0";

// The sign-in client's settings: the time-outs and User-Agent above.
http::ClientOptions signin_client_options(const http::NetworkOverrides& overrides = {});

// What the sign-in client falls back to when it cannot be built with its own
// settings: libcurl's defaults, a 30 s limit for the head and for the body,
// no User-Agent. The overrides are kept.
http::ClientOptions fallback_client_options(const http::NetworkOverrides& overrides = {});

// The sign-in client, else the fallback; when neither can be built the
// program stops with a message on standard error.
http::Client signin_http_client(const http::NetworkOverrides& overrides = {});

}  // namespace tq::signin
