// The platform's sign-in endpoints over the demo account:
//   POST /api/auth/refresh        {"refreshToken"} -> {"refreshToken", "token"}
//   POST /api/sso/ticket          Bearer access token, {"panel"} -> {"ticket"}
//   POST /api/sso/client-session  {"ticket"} -> {"refreshToken", "token", "user": {"id"}}
//   POST /api/auth/logout         {"everywhere", "refreshToken"} -> {}
//   GET  /api/sso/session?ticket=…&next=…  the hand-off: uses the ticket up,
//        sets the page session cookie and redirects to `next`
// and the panel page's own sign-in:
//   GET /api/demo/me, POST /api/demo/signin, POST /api/demo/signout.
// Unknown credentials answer 401, a malformed body 400.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <httplib.h>

#include "demo/account.h"

namespace tq::demo {

inline constexpr char kSessionCookie[] = "tamvo_session";

// Runs before every handler; true when it has answered the request itself.
using RouteGuard = std::function<bool(const httplib::Request&, httplib::Response&)>;

void add_signin_routes(httplib::Server& server, Account& account, RouteGuard guard);

// `next` when it is a path on this site ("/" followed by anything but a
// second "/" or a "\"), else "/": the hand-off never sends a page elsewhere.
// Bytes outside printable ASCII are percent-encoded for the Location header.
std::string same_site_redirect(std::string_view next);

// The value of the cookie `name` in a Cookie header, if it is there.
std::string_view cookie_value(std::string_view header, std::string_view name);

}  // namespace tq::demo
