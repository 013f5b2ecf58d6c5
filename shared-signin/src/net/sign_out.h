// Sign-out everywhere: ends the platform session of the shared record, removes
// the record and advances the sign-out stamp, all under the device lock, so
// that every running shell of the maker clears its pages.
#pragma once

#include <expected>

#include "shared-signin/src/net/signin_context.h"
#include "shared-signin/src/net/signin_error.h"

namespace tq::signin {

// True when a record existed. Fails only with Busy (the lock was not taken;
// nothing changed) or NoVault (the store failed reading or deleting; no stamp
// written). The logout call goes out only with a record in hand and its
// outcome is ignored; a failed stamp write is ignored too.
std::expected<bool, SigninError> sign_out_everywhere(SigninContext& ctx);

}  // namespace tq::signin
