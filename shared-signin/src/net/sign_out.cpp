#include "shared-signin/src/net/sign_out.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"

namespace tq::signin {

namespace {

// Later than both the clock and the stamp other shells last saw, so that they
// notice even when a clock runs behind. A stamp already at the top stays.
std::int64_t next_stamp(std::int64_t previous) {
  const std::int64_t after_previous =
      previous == std::numeric_limits<std::int64_t>::max() ? previous : previous + 1;
  return std::max(now_ms(), after_previous);
}

}  // namespace

std::expected<bool, SigninError> sign_out_everywhere(SigninContext& ctx) {
  auto lock = acquire_device_lock(ctx.dir, ctx.lock_wait);
  if (!lock) return std::unexpected(SigninError::busy());
  // The guard releases the lock on every return below.

  const auto record = read_record(ctx.vault);
  if (!record) return std::unexpected(SigninError::no_vault());

  if (*record) post_logout(ctx.client, (*record)->refresh_token);

  if (!delete_record(ctx.vault)) return std::unexpected(SigninError::no_vault());

  [[maybe_unused]] auto dir = open_signin_dir(ctx.dir, CreateMissing::Yes);
  write_signed_out_at(ctx.dir, next_stamp(read_signed_out_at(ctx.dir)));

  release_device_lock(*lock);
  return record->has_value();
}

}  // namespace tq::signin
