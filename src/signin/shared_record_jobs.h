// The blocking work behind the sign-in commands: minting or adopting the
// shared record and signing out everywhere. Each job builds its own sign-in
// context, does the library calls (lock, HTTP, credential store, files) and
// writes its one sign-in log line. They block for the lock wait plus the
// platform calls, so the commands run them on the runtime's blocking pool.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "platform/http/client_options.h"
#include "shared-signin/src/net/net_error.h"
#include "shared-signin/src/net/signin_error.h"

namespace tq::app {

// Refused -> "refused"; Unavailable -> "unavailable"; BadReply -> "bad-reply".
signin::SigninError signin_error_of(signin::NetError error);

// Turns the page's access token into a ticket, exchanges it, and stores the
// session's user and refresh token as the shared record. An access text that
// is blank after trimming is "bad-token" before the lock or any request; the
// text goes to the platform untrimmed. Logs "mint: …".
std::expected<void, signin::SigninError> mint_shared_record_blocking(
    const std::filesystem::path& dir, std::string_view access,
    const http::NetworkOverrides& overrides = {});

// The same from a hand-off ticket ("bad-ticket" when blank). Logs "adopt: …".
std::expected<void, signin::SigninError> adopt_shared_record_blocking(
    const std::filesystem::path& dir, std::string_view ticket,
    const http::NetworkOverrides& overrides = {});

// Sign-out everywhere; true when a record existed. Logs "forget: …".
std::expected<bool, signin::SigninError> forget_shared_record_blocking(
    const std::filesystem::path& dir, const http::NetworkOverrides& overrides = {});

}  // namespace tq::app
