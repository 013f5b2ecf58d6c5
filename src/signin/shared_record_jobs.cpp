/*
 * Runs the blocking sign-in jobs and turns each result into a SigninError or a value, plus a log
 * line. Mint and adopt both pass through write_record, which refuses blank text, takes the device
 * lock, runs the given work and logs. Mint's work first obtains a ticket and then continues in the
 * same function that adopt uses directly, so both store the record in one way. Forget bypasses
 * that frame and leaves the whole job to sign_out_everywhere.
 */
#include "src/signin/shared_record_jobs.h"

#include <fmt/format.h>

#include "platform/text/utf.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/net/sign_out.h"
#include "shared-signin/src/net/signin_context.h"
#include "shared-signin/src/shared_record.h"
#include "src/signin/signin_switch.h"

namespace tq::app {
namespace {

using signin::SigninError;
using Outcome = std::expected<void, SigninError>;

// Exchanges the ticket and stores the session as the record; the caller
// holds the lock. The session's access token is not kept.
Outcome store_session_of_ticket(signin::SigninContext& ctx, std::string_view ticket) {
  // A failed exchange returns before store_record is reached, so this function leaves an earlier
  // record as it was.
  const auto session = signin::exchange_ticket(ctx.client, ticket);
  if (!session) return std::unexpected(signin_error_of(session.error()));
  const auto record = signin::make_shared_record(session->user_id, session->refresh_token);
  if (!record) return std::unexpected(SigninError::no_vault());
  if (!signin::store_record(ctx.vault, signin::shared_record_json(*record))) {
    return std::unexpected(SigninError::no_vault());
  }
  return {};
}

Outcome mint_locked(signin::SigninContext& ctx, std::string_view access) {
  const auto ticket = signin::mint_ticket(ctx.client, access);
  if (!ticket) return std::unexpected(signin_error_of(ticket.error()));
  return store_session_of_ticket(ctx, *ticket);
}

// The shared frame of mint and adopt: blank check, lock, work, log.
template <class Work>
Outcome write_record(const std::filesystem::path& dir, std::string_view text,
                     const http::NetworkOverrides& overrides, std::string_view blank_word,
                     std::string_view log_name, Work work) {
  signin::SigninContext ctx = signin::signin_context(dir, overrides);
  // The inner lambda gathers the early returns into one outcome, so that blank text, a busy lock
  // and finished work all reach the single log step below.
  Outcome outcome = [&]() -> Outcome {
    if (text::trim_unicode_whitespace(text).empty()) {
      return std::unexpected(SigninError::other(std::string(blank_word)));
    }
    auto lock = signin::acquire_device_lock(ctx.dir, ctx.lock_wait);
    if (!lock) return std::unexpected(SigninError::busy());
    Outcome written = work(ctx, text);
    // The result waits in written so that the lock is given back before logging, whether the work
    // succeeded or returned an error.
    signin::release_device_lock(*lock);
    return written;
  }();
  if (outcome) {
    signin_log(fmt::format("{}: shared record written", log_name));
  } else {
    signin_log(fmt::format("{}: {}", log_name, outcome.error().word()));
  }
  return outcome;
}

}  // namespace

SigninError signin_error_of(signin::NetError error) {
  switch (error) {
    case signin::NetError::Refused:
      return SigninError::refused();
    case signin::NetError::Unavailable:
      return SigninError::other("unavailable");
    // Breaks to the shared return at the end, which also gives a value outside the enumerators a
    // defined answer.
    case signin::NetError::BadReply:
      break;
  }
  return SigninError::other("bad-reply");
}

Outcome mint_shared_record_blocking(const std::filesystem::path& dir, std::string_view access,
                                    const http::NetworkOverrides& overrides) {
  return write_record(dir, access, overrides, "bad-token", "mint", mint_locked);
}

Outcome adopt_shared_record_blocking(const std::filesystem::path& dir, std::string_view ticket,
                                     const http::NetworkOverrides& overrides) {
  return write_record(dir, ticket, overrides, "bad-ticket", "adopt", store_session_of_ticket);
}

std::expected<bool, SigninError> forget_shared_record_blocking(
    const std::filesystem::path& dir, const http::NetworkOverrides& overrides) {
  signin::SigninContext ctx = signin::signin_context(dir, overrides);
  const auto outcome = signin::sign_out_everywhere(ctx);
  // Two layers: this test tells failure from success, and the bool inside tells whether a record
  // was there. Finding none is a success, not an error.
  if (!outcome) {
    signin_log(fmt::format("forget: {}", outcome.error().word()));
  } else {
    signin_log(*outcome ? "forget: record removed" : "forget: no record");
  }
  return outcome;
}

}  // namespace tq::app
