// The blocking calls to the platform's sign-in endpoints, made through the
// client of signin_http_client.h.
//
// Each call POSTs a compact JSON object (members in byte order of their
// names, strings exactly as given) with Content-Type application/json to
// PLATFORM_ORIGIN followed by the call's path. No call retries; a failure is
// only its kind, never a text.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/http/client.h"
#include "shared-signin/src/net/net_error.h"
#include "shared-signin/src/net/signin_http_client.h"

namespace tq::signin {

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
