/*
 * Turns a stored refresh token into a ticket address for the window's first page.
 * resume_shared_session notes the sign-out stamp, takes the device lock and releases it after
 * resume_locked, which reads the record, refreshes the session, stores the new token and mints the
 * ticket in that order. The first step that fails decides the ResumeFailure.
 */
#include "src/main/shared_session_resume.h"

#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/net/signin_context.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"
#include "shared-signin/src/url/hand_off_address.h"
#include "src/signin/signin_switch.h"

namespace tq::app {
namespace {

// Refused deletes the record (its outcome ignored); the rest is offline.
ResumeFailure after_call_failure(signin::NetError error, const signin::VaultTarget& vault) {
  if (error == signin::NetError::Refused) {
    (void)signin::delete_record(vault);
    return ResumeFailure::Refused;
  }
  // The record stays, so a later start can try again with it.
  return ResumeFailure::Offline;
}

// Steps 4 to 9, with the lock held by the caller.
std::expected<std::string, ResumeFailure> resume_locked(signin::SigninContext& ctx,
                                                        std::string_view panel_url) {
  const auto stored = signin::read_record(ctx);
  // Two layers: the outer one fails when the store cannot be read, the inner one is empty when the
  // store holds no record.
  if (!stored) return std::unexpected(ResumeFailure::NoVault);
  if (!stored->has_value()) return std::unexpected(ResumeFailure::NoRecord);
  const signin::SharedRecord& record = **stored;

  const auto tokens = signin::refresh_session(ctx.client, record.refresh_token);
  if (!tokens) return std::unexpected(after_call_failure(tokens.error(), ctx.vault));

  const auto renewed = signin::make_shared_record(record.user_id, tokens->refresh_token);
  if (!renewed) return std::unexpected(ResumeFailure::NoVault);
  // The new token is stored before the ticket is minted, so a mint that fails as offline still
  // leaves the latest token for the next start.
  if (!signin::store_record(ctx.vault, signin::shared_record_json(*renewed))) {
    return std::unexpected(ResumeFailure::NoVault);
  }

  const auto ticket = signin::mint_ticket(ctx.client, tokens->token);
  if (!ticket) return std::unexpected(after_call_failure(ticket.error(), ctx.vault));
  return signin::session_url(*ticket, signin::sanitize_next(panel_url));
}

}  // namespace

std::string_view resume_failure_word(ResumeFailure failure) {
  switch (failure) {
    case ResumeFailure::NoRecord:
      return "no-record";
    case ResumeFailure::Refused:
      return "refused";
    case ResumeFailure::Offline:
      return "offline";
    case ResumeFailure::Busy:
      return "busy";
    case ResumeFailure::NoVault:
      return "no-vault";
  }
  // Reached only by a value outside the enumerators.
  return "offline";
}

std::expected<std::string, ResumeFailure> resume_shared_session(
    std::string_view panel_url, const http::NetworkOverrides& overrides) {
  signin::SigninContext ctx = signin::signin_context(signin::signin_dir(), overrides);
  // Comes before the lock, so the stamp is taken over even when the result is Busy.
  LAST_SEEN_SIGNED_OUT_AT.store(signin::read_signed_out_at(ctx.dir));

  auto lock = signin::acquire_device_lock(ctx.dir, ctx.lock_wait);
  if (!lock) return std::unexpected(ResumeFailure::Busy);
  // The early returns stay inside resume_locked, so the release below follows each of its
  // outcomes.
  auto outcome = resume_locked(ctx, panel_url);
  signin::release_device_lock(*lock);
  return outcome;
}

}  // namespace tq::app
