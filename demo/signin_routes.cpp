/*
 * Maps the sign-in endpoints onto calls to one shared Account. Each request passes the guard
 * first; then its handler checks the input, asks the account, and answers through the reply
 * helpers, which also leave the outcome word for the request log. The API endpoints take tokens or
 * tickets from the body or the Authorization header, while the page endpoints work from the
 * session cookie. The hand-off joins the two: it trades a ticket for a page session and redirects.
 */
#include "demo/signin_routes.h"

#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "demo/request_outcome.h"

namespace tq::demo {
namespace {

using nlohmann::json;

// Every JSON answer goes through here, so each one is marked no-store, which keeps tokens out of
// caches, and each one sets an outcome.
void reply_json(httplib::Response& res, int status, const json& body, std::string_view outcome) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
  set_request_outcome(outcome);
}

// The same word goes to the client as the error and to the log as the outcome.
void refuse(httplib::Response& res, std::string_view outcome) {
  reply_json(res, 401, {{"error", outcome}}, outcome);
}

void bad_request(httplib::Response& res) {
  reply_json(res, 400, {{"error", "bad-request"}}, "bad-request");
}

// Broken JSON, an empty body and JSON that is not an object all give nullopt, which the callers
// answer with 400.
std::optional<json> object_body(const httplib::Request& req) {
  auto body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

// The pointer refers to the string inside the object, so the object must outlive it. A missing
// member and one of another type both give null.
const std::string* string_member(const json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

std::string session_cookie(const std::string& id) {
  return fmt::format("{}={}; Path=/; Secure; HttpOnly; SameSite=Lax", kSessionCookie, id);
}

// Name and Path must match those in session_cookie, or the browser would keep the old cookie;
// Max-Age=0 makes it expire at once.
std::string cleared_cookie() {
  return fmt::format("{}=; Path=/; Secure; HttpOnly; SameSite=Lax; Max-Age=0", kSessionCookie);
}

std::optional<std::string> bearer_token(const httplib::Request& req) {
  constexpr std::string_view kBearer = "Bearer ";
  const std::string value = req.get_header_value("Authorization");
  // The scheme is matched with this exact case and one space: "Bearer abc" gives "abc", "bearer
  // abc" gives nullopt.
  if (!value.starts_with(kBearer)) return std::nullopt;
  return value.substr(kBearer.size());
}

void refresh(Account& account, const httplib::Request& req, httplib::Response& res) {
  auto body = object_body(req);
  const std::string* token = body ? string_member(*body, "refreshToken") : nullptr;
  if (token == nullptr) return bad_request(res);
  auto pair = account.refresh(*token);
  if (!pair) return refuse(res, "unknown-refresh-token");
  reply_json(res, 200, {{"token", pair->access_token}, {"refreshToken", pair->refresh_token}},
             "ok");
}

void ticket(Account& account, const httplib::Request& req, httplib::Response& res) {
  // The token's presence is tested before the body, so a request lacking both gets 401, not 400.
  // The panel member only has to be a string; its value is not used.
  auto access = bearer_token(req);
  if (!access) return refuse(res, "no-bearer");
  auto body = object_body(req);
  if (!body || string_member(*body, "panel") == nullptr) return bad_request(res);
  auto minted = account.mint_ticket(*access);
  if (!minted) return refuse(res, "unknown-access-token");
  reply_json(res, 200, {{"ticket", *minted}}, "ok");
}

void client_session(Account& account, const httplib::Request& req, httplib::Response& res) {
  auto body = object_body(req);
  const std::string* given = body ? string_member(*body, "ticket") : nullptr;
  if (given == nullptr) return bad_request(res);
  auto session = account.exchange_ticket(*given);
  if (!session) return refuse(res, "unknown-ticket");
  reply_json(res, 200,
             {{"user", {{"id", session->user_id}}},
              {"token", session->access_token},
              {"refreshToken", session->refresh_token}},
             "ok");
}

void logout(Account& account, const httplib::Request& req, httplib::Response& res) {
  auto body = object_body(req);
  const std::string* token = body ? string_member(*body, "refreshToken") : nullptr;
  if (token == nullptr) return bad_request(res);
  auto everywhere = body->find("everywhere");
  // Anything but a JSON true means this one session: a missing member, null or the string "true"
  // does not sign out everywhere.
  bool all = everywhere != body->end() && everywhere->is_boolean() && everywhere->get<bool>();
  if (!account.logout(*token, all)) return refuse(res, "unknown-refresh-token");
  reply_json(res, 200, json::object(), all ? "ok-everywhere" : "ok");
}

void hand_off(Account& account, const httplib::Request& req, httplib::Response& res) {
  auto id = account.open_page_session_with_ticket(req.get_param_value("ticket"));
  if (id) res.set_header("Set-Cookie", session_cookie(*id));
  // A bad ticket still lands on the page, signed out, as a real platform would show it.
  res.set_redirect(same_site_redirect(req.get_param_value("next")), 302);
  res.set_header("Cache-Control", "no-store");
  set_request_outcome(id ? "signed-in" : "unknown-ticket");
}

std::optional<std::string> page_session_id(const httplib::Request& req) {
  const std::string header = req.get_header_value("Cookie");
  auto value = cookie_value(header, kSessionCookie);
  if (value.empty()) return std::nullopt;
  // Copied because the view points into the local header string, which ends with this function. An
  // empty value counts as no cookie.
  return std::string(value);
}

json me_json(const Account& account, const std::optional<std::string>& id) {
  // An id the account gives no token for is reported just like having no cookie: signed out.
  auto token = id ? account.page_session_token(*id) : std::nullopt;
  if (!token) return {{"signed_in", false}};
  return {{"signed_in", true}, {"user", account.user_id()}, {"token", *token}};
}

void demo_me(Account& account, const httplib::Request& req, httplib::Response& res) {
  auto me = me_json(account, page_session_id(req));
  reply_json(res, 200, me, me["signed_in"].get<bool>() ? "signed-in" : "signed-out");
}

void demo_signin(Account& account, const httplib::Request&, httplib::Response& res) {
  auto id = account.open_page_session();
  res.set_header("Set-Cookie", session_cookie(id));
  // Uses the new id directly, because the browser sends the cookie only from its next request on.
  reply_json(res, 200, me_json(account, id), "signed-in");
}

void demo_signout(Account& account, const httplib::Request& req, httplib::Response& res) {
  // Signing out without a session succeeds too, and the cookie is cleared either way.
  if (auto id = page_session_id(req)) account.close_page_session(*id);
  res.set_header("Set-Cookie", cleared_cookie());
  reply_json(res, 200, {{"signed_in", false}}, "signed-out");
}

}  // namespace

std::string same_site_redirect(std::string_view next) {
  // Browsers read "//host" and "/\host" as another site, so both become "/". A missing next
  // arrives as an empty string and ends up there too.
  if (!next.starts_with('/') || next.starts_with("//") || next.starts_with("/\\")) return "/";
  std::string out;
  // Unsigned, so that bytes from 0x80 up format as two hex digits rather than as negative numbers.
  // "/a b" becomes "/a%20b", and a line break is encoded, so it cannot start a new header. A "%"
  // is passed through, so text that is already encoded is not encoded twice.
  for (unsigned char c : next) {
    if (c <= 0x20 || c >= 0x7f)
      out += fmt::format("%{:02X}", c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Returns a view into header, so the header text must outlive the result. The first cookie of that
// name wins; a missing cookie and an empty value look the same.
std::string_view cookie_value(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    auto end = header.find(';');
    auto pair = header.substr(0, end);
    while (pair.starts_with(' ')) pair.remove_prefix(1);
    // The size test keeps the index in range, and the "=" test rejects longer names: looking for
    // "id" does not match "id2=x".
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    header.remove_prefix(end + 1);
  }
  return {};
}

void add_signin_routes(httplib::Server& server, Account& account, RouteGuard guard) {
  using Body = void (*)(Account&, const httplib::Request&, httplib::Response&);
  auto route = [&account, &guard](Body body) {
    // Each handler keeps its own copy of the guard, since the parameter is gone once this function
    // returns. The account is held by reference and must outlive the server's use of these routes.
    return [&account, guard, body](const httplib::Request& req, httplib::Response& res) {
      if (!guard(req, res)) body(account, req, res);
    };
  };
  server.Post("/api/auth/refresh", route(refresh));
  server.Post("/api/sso/ticket", route(ticket));
  server.Post("/api/sso/client-session", route(client_session));
  server.Post("/api/auth/logout", route(logout));
  server.Get("/api/sso/session", route(hand_off));
  server.Get("/api/demo/me", route(demo_me));
  server.Post("/api/demo/signin", route(demo_signin));
  server.Post("/api/demo/signout", route(demo_signout));
}

}  // namespace tq::demo
