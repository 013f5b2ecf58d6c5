#include "shared-signin/src/net/platform_calls.h"

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tq/settings.h"

namespace tq::signin {

namespace {

constexpr std::size_t kMinTicketBytes = 16;

std::string platform_url(std::string_view path) {
  return std::string(settings::kPlatformOrigin).append(path);
}

// Compact, members in byte order of their names (nlohmann's objects are
// ordered maps). None when a string is not valid UTF-8, which JSON cannot
// carry unchanged.
std::optional<std::string> compact_json(const nlohmann::json& body) {
  try {
    return body.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::expected<http::Reply, NetError> send(http::Client& client, std::string_view path,
                                          const nlohmann::json& body,
                                          std::span<const http::RequestHeader> headers = {}) {
  const std::optional<std::string> text = compact_json(body);
  if (!text) return std::unexpected(NetError::Unavailable);
  auto reply = client.post_json(platform_url(path), *text, headers);
  if (!reply) return std::unexpected(NetError::Unavailable);
  return std::move(*reply);
}

std::expected<nlohmann::json, NetError> call(http::Client& client, std::string_view path,
                                             const nlohmann::json& body,
                                             std::span<const http::RequestHeader> headers = {}) {
  auto reply = send(client, path, body, headers);
  if (!reply) return std::unexpected(reply.error());
  return read_json_reply(*reply);
}

// The member `name` of `value` when `value` is an object and the member a
// string; a value of any other kind has no members.
const std::string* string_member(const nlohmann::json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(name);
  if (found == value.end() || !found->is_string()) return nullptr;
  return found->get_ptr<const std::string*>();
}

}  // namespace

std::expected<nlohmann::json, NetError> read_json_reply(http::Reply& reply) {
  const int status = reply.status();
  if (status == 401 || status == 403) return std::unexpected(NetError::Refused);
  if (status < 200 || status > 299) return std::unexpected(NetError::Unavailable);
  const auto body = reply.read_body();
  if (!body) return std::unexpected(NetError::BadReply);
  nlohmann::json value = nlohmann::json::parse(*body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::unexpected(NetError::BadReply);
  return value;
}

std::expected<SessionTokens, NetError> refresh_session(http::Client& client,
                                                       std::string_view refresh_token) {
  const nlohmann::json body = {{"refreshToken", std::string(refresh_token)}};
  const auto reply = call(client, "/api/auth/refresh", body);
  if (!reply) return std::unexpected(reply.error());
  const std::string* token = string_member(*reply, "token");
  if (token == nullptr) return std::unexpected(NetError::BadReply);
  const std::string* new_refresh_token = string_member(*reply, "refreshToken");
  if (new_refresh_token == nullptr) return std::unexpected(NetError::BadReply);
  return SessionTokens{*token, *new_refresh_token};
}

std::expected<std::string, NetError> mint_ticket(http::Client& client,
                                                 std::string_view access_token) {
  const nlohmann::json body = {{"panel", "qeno-desktop"}};
  const std::vector<http::RequestHeader> headers = {
      {"Authorization", std::string("Bearer ").append(access_token), /*sensitive=*/true}};
  const auto reply = call(client, "/api/sso/ticket", body, headers);
  if (!reply) return std::unexpected(reply.error());
  const std::string* ticket = string_member(*reply, "ticket");
  if (ticket == nullptr || ticket->size() < kMinTicketBytes) {
    return std::unexpected(NetError::BadReply);
  }
  return *ticket;
}

std::expected<ClientSession, NetError> exchange_ticket(http::Client& client,
                                                       std::string_view ticket) {
  const nlohmann::json body = {{"ticket", std::string(ticket)}};
  const auto reply = call(client, "/api/sso/client-session", body);
  if (!reply) return std::unexpected(reply.error());
  const nlohmann::json* user = nullptr;
  if (reply->is_object()) {
    const auto found = reply->find("user");
    if (found != reply->end()) user = &*found;
  }
  const std::string* user_id = user != nullptr ? string_member(*user, "id") : nullptr;
  if (user_id == nullptr || user_id->empty()) return std::unexpected(NetError::BadReply);
  const std::string* token = string_member(*reply, "token");
  if (token == nullptr) return std::unexpected(NetError::BadReply);
  const std::string* refresh_token = string_member(*reply, "refreshToken");
  if (refresh_token == nullptr) return std::unexpected(NetError::BadReply);
  return ClientSession{*user_id, *token, *refresh_token};
}

void post_logout(http::Client& client, std::string_view refresh_token) {
  const nlohmann::json body = {{"everywhere", true}, {"refreshToken", std::string(refresh_token)}};
  // Only the head is awaited; the reply, or the failure, is dropped.
  (void)send(client, "/api/auth/logout", body);
}

}  // namespace tq::signin
