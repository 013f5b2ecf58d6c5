#include "shared-signin/src/net/signin_http_client.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace tq::signin {

http::ClientOptions signin_client_options(const http::NetworkOverrides& overrides) {
  http::ClientOptions options;
  options.connect_timeout = kSigninConnectTimeout;
  options.head_timeout = kSigninHeadTimeout;
  options.body_timeout = kSigninBodyTimeout;
  options.user_agent = kSigninUserAgent;
  options.overrides = overrides;
  return options;
}

http::ClientOptions fallback_client_options(const http::NetworkOverrides& overrides) {
  http::ClientOptions options;
  options.connect_timeout = std::nullopt;
  options.head_timeout = std::chrono::seconds(30);
  options.body_timeout = std::chrono::seconds(30);
  options.user_agent = std::nullopt;
  options.overrides = overrides;
  return options;
}

http::Client signin_http_client(const http::NetworkOverrides& overrides) {
  if (auto client = http::Client::make(signin_client_options(overrides))) {
    return std::move(*client);
  }
  if (auto client = http::Client::make(fallback_client_options(overrides))) {
    return std::move(*client);
  }
  std::fputs("fatal: unable to build the sign-in HTTP client\n", stderr);
  std::abort();
}

}  // namespace tq::signin
