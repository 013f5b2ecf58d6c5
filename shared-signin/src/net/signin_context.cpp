#include "shared-signin/src/net/signin_context.h"

#include "shared-signin/src/net/signin_http_client.h"

namespace tq::signin {

SigninContext signin_context(const std::filesystem::path& dir,
                             const http::NetworkOverrides& overrides) {
  return SigninContext{vault_target(), dir, kSigninLockWait, signin_http_client(overrides)};
}

}  // namespace tq::signin
