// The blocking calls to the platform's sign-in endpoints, and the HTTPS
// client they go through.
//
// Each call POSTs a compact JSON object (members in byte order of their
// names, strings exactly as given) with Content-Type application/json to
// PLATFORM_ORIGIN followed by the call's path. No call retries; a failure is
// only its kind, never a text.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http/client.h"
#include "platform/http/client_options.h"
#include "shared-signin/src/net/net_error.h"

namespace tq::signin {

inline constexpr std::chrono::milliseconds kSigninConnectTimeout{4'000};
// From the start of a request until the reply's head has arrived.
inline constexpr std::chrono::milliseconds kSigninHeadTimeout{8'000};
// For reading a 2xx body, from the start of reading.
inline constexpr std::chrono::milliseconds kSigninBodyTimeout{8'000};
inline constexpr char kSigninUserAgent[] = "TamvoDesktop-Signin/0.1.0";

// The result of exchange_ticket.
struct ClientSession {
  std::string user_id;        // "user"."id"
  std::string token;          // the access token
  std::string refresh_token;  // "refreshToken"
};

// The result of refresh_session.
struct SessionTokens {
  std::string token;          // the new access token
  std::string refresh_token;  // the new refresh token
};

// The sign-in client's settings: the time-outs and User-Agent above.
http::ClientOptions signin_client_options(const http::NetworkOverrides& overrides = {});

// What the sign-in client falls back to when it cannot be built with its own
// settings: libcurl's defaults, a 30 s limit for the head and for the body,
// no User-Agent. The overrides are kept.
http::ClientOptions fallback_client_options(const http::NetworkOverrides& overrides = {});

// A new client for one operation (connections are never shared between
// operations). When neither the sign-in settings nor the fallback can be
// built, the program stops with a message on standard error.
http::Client signin_http_client(const http::NetworkOverrides& overrides = {});

// 401 and 403: Refused; any other status outside 2xx: Unavailable; both
// without reading the body. A 2xx body is read within the client's body
// time-out and parsed as any JSON value; failing either is BadReply.
std::expected<nlohmann::json, NetError> read_json_reply(http::Reply& reply);

// "/api/auth/refresh" {"refreshToken"} -> {"token", "refreshToken"}.
std::expected<SessionTokens, NetError> refresh_session(http::Client& client,
                                                       std::string_view refresh_token);

// "/api/sso/ticket" {"panel":"qeno-desktop"} with Authorization "Bearer
// {access_token}" -> a "ticket" of at least 16 bytes. An access token that
// holds a control byte (below 32 other than tab, or 127) is never sent:
// Unavailable.
std::expected<std::string, NetError> mint_ticket(http::Client& client,
                                                 std::string_view access_token);

// "/api/sso/client-session" {"ticket"} -> "user"."id" (non-empty), "token"
// and "refreshToken".
std::expected<ClientSession, NetError> exchange_ticket(http::Client& client,
                                                       std::string_view ticket);

// "/api/auth/logout" {"everywhere":true,"refreshToken"}: waits for the
// reply's head or the failure, and ignores both; the body is never read.
void post_logout(http::Client& client, std::string_view refresh_token);

}  // namespace tq::signin
