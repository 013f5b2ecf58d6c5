// The demo platform's one in-memory account: refresh tokens, access tokens,
// one-time tickets and page sessions (the platform's cookie). Nothing is
// kept across runs. Thread-safe.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tq::demo {

inline constexpr char kDemoUserId[] = "demo-user";

// What "/api/auth/refresh" hands back.
struct TokenPair {
  std::string access_token;
  std::string refresh_token;
};

// What "/api/sso/client-session" hands back.
struct ClientSession {
  std::string user_id;
  std::string access_token;
  std::string refresh_token;
};

class Account {
 public:
  // Tickets are refused once used or this long after minting.
  static constexpr std::chrono::seconds kTicketLifetime{120};

  explicit Account(std::string user_id = kDemoUserId);

  const std::string& user_id() const { return user_id_; }

  // A new valid refresh token (43 bytes of the base64url alphabet), or the
  // text set by set_next_refresh_token once.
  std::string issue_refresh_token();
  // Registers a given text as a valid refresh token.
  void add_refresh_token(std::string token);
  // The next refresh token handed out is exactly this text (tests use it to
  // hand a shell a token that breaks the record rules).
  void set_next_refresh_token(std::string token);

  // Rotates: the old refresh token stops working.
  std::optional<TokenPair> refresh(std::string_view refresh_token);
  std::optional<std::string> mint_ticket(std::string_view access_token);
  // Uses the ticket up and issues a new access and refresh token.
  std::optional<ClientSession> exchange_ticket(std::string_view ticket);

  // The hand-off: uses the ticket up and opens a page session; returns its id.
  std::optional<std::string> open_page_session_with_ticket(std::string_view ticket);
  // The page's own sign-in, with no credentials (it is a demo account).
  std::string open_page_session();
  // The access token of a live page session.
  std::optional<std::string> page_session_token(std::string_view session_id) const;
  void close_page_session(std::string_view session_id);

  // Ends the refresh token's session; with `everywhere`, every token,
  // ticket and page session of the account. False for an unknown token.
  bool logout(std::string_view refresh_token, bool everywhere);

 private:
  std::string new_access_token_locked();
  std::string new_refresh_token_locked();
  std::optional<std::string> take_ticket_locked(std::string_view ticket);

  const std::string user_id_;
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> refresh_tokens_;
  std::set<std::string, std::less<>> access_tokens_;
  std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> tickets_;
  std::map<std::string, std::string, std::less<>> page_sessions_;  // id -> access token
  std::optional<std::string> next_refresh_token_;
};

// `bytes` random bytes in unpadded base64url: A-Z a-z 0-9 "-" "_".
std::string random_token(std::size_t bytes);

}  // namespace tq::demo
