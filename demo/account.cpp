#include "demo/account.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <vector>

namespace tq::demo {

std::string random_token(std::size_t bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) std::abort();
  std::string out;
  out.reserve((bytes * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes; i += 3) {
    unsigned v = (raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  if (bytes - i == 1) {
    unsigned v = raw[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (bytes - i == 2) {
    unsigned v = (raw[i] << 16) | (raw[i + 1] << 8);
    for (int shift = 18; shift >= 6; shift -= 6) out += kAlphabet[(v >> shift) & 63];
  }
  return out;
}

Account::Account(std::string user_id) : user_id_(std::move(user_id)) {}

std::string Account::new_access_token_locked() {
  auto token = "at-" + random_token(32);
  access_tokens_.insert(token);
  return token;
}

std::string Account::new_refresh_token_locked() {
  std::string token;
  if (next_refresh_token_) {
    token = std::move(*next_refresh_token_);
    next_refresh_token_.reset();
  } else {
    token = random_token(32);
  }
  refresh_tokens_.insert(token);
  return token;
}

std::string Account::issue_refresh_token() {
  std::lock_guard lock(mutex_);
  return new_refresh_token_locked();
}

void Account::add_refresh_token(std::string token) {
  std::lock_guard lock(mutex_);
  refresh_tokens_.insert(std::move(token));
}

void Account::set_next_refresh_token(std::string token) {
  std::lock_guard lock(mutex_);
  next_refresh_token_ = std::move(token);
}

std::optional<TokenPair> Account::refresh(std::string_view refresh_token) {
  std::lock_guard lock(mutex_);
  auto it = refresh_tokens_.find(refresh_token);
  if (it == refresh_tokens_.end()) return std::nullopt;
  refresh_tokens_.erase(it);
  TokenPair pair;
  pair.access_token = new_access_token_locked();
  pair.refresh_token = new_refresh_token_locked();
  return pair;
}

std::optional<std::string> Account::mint_ticket(std::string_view access_token) {
  std::lock_guard lock(mutex_);
  if (!access_tokens_.contains(access_token)) return std::nullopt;
  auto ticket = random_token(32);
  tickets_.emplace(ticket, std::chrono::steady_clock::now() + kTicketLifetime);
  return ticket;
}

std::optional<std::string> Account::take_ticket_locked(std::string_view ticket) {
  auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return std::nullopt;
  bool fresh = std::chrono::steady_clock::now() < it->second;
  std::string taken = it->first;
  tickets_.erase(it);
  if (!fresh) return std::nullopt;
  return taken;
}

std::optional<ClientSession> Account::exchange_ticket(std::string_view ticket) {
  std::lock_guard lock(mutex_);
  if (!take_ticket_locked(ticket)) return std::nullopt;
  ClientSession session;
  session.user_id = user_id_;
  session.access_token = new_access_token_locked();
  session.refresh_token = new_refresh_token_locked();
  return session;
}

std::optional<std::string> Account::open_page_session_with_ticket(std::string_view ticket) {
  std::lock_guard lock(mutex_);
  if (!take_ticket_locked(ticket)) return std::nullopt;
  auto id = random_token(24);
  page_sessions_.emplace(id, new_access_token_locked());
  return id;
}

std::string Account::open_page_session() {
  std::lock_guard lock(mutex_);
  auto id = random_token(24);
  page_sessions_.emplace(id, new_access_token_locked());
  return id;
}

std::optional<std::string> Account::page_session_token(std::string_view session_id) const {
  std::lock_guard lock(mutex_);
  auto it = page_sessions_.find(session_id);
  if (it == page_sessions_.end()) return std::nullopt;
  return it->second;
}

void Account::close_page_session(std::string_view session_id) {
  std::lock_guard lock(mutex_);
  auto it = page_sessions_.find(session_id);
  if (it == page_sessions_.end()) return;
  access_tokens_.erase(it->second);
  page_sessions_.erase(it);
}

bool Account::logout(std::string_view refresh_token, bool everywhere) {
  std::lock_guard lock(mutex_);
  auto it = refresh_tokens_.find(refresh_token);
  if (it == refresh_tokens_.end()) return false;
  refresh_tokens_.erase(it);
  if (everywhere) {
    refresh_tokens_.clear();
    access_tokens_.clear();
    tickets_.clear();
    page_sessions_.clear();
  }
  return true;
}

}  // namespace tq::demo
