// The start-up sign-in decision: resume the shared sign-in of the maker's
// desktop shells through a session hand-off, or say why the panel must sign
// in on its own.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/http/client_options.h"

namespace tq::app {

enum class ResumeFailure { NoRecord, Refused, Offline, Busy, NoVault };

// "no-record", "refused", "offline", "busy", "no-vault".
std::string_view resume_failure_word(ResumeFailure failure);

// Refreshes the stored record's session under the device lock, stores the
// new refresh token and mints a ticket; gives the hand-off address that
// leads to `panel_url`. Sets LAST_SEEN_SIGNED_OUT_AT from the stamp first,
// whatever happens next. A refusal by the platform deletes the record; an
// unreachable platform keeps it. Blocks for at most the lock wait and two
// platform calls. `overrides` only for in-process tests and the demo build.
std::expected<std::string, ResumeFailure> resume_shared_session(
    std::string_view panel_url, const http::NetworkOverrides& overrides = {});

}  // namespace tq::app
