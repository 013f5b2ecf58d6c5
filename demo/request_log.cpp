/*
 * Turns requests into JSON entries with credentials reduced to lengths or names, and keeps them in
 * a bounded list. An entry is made in two steps: add stores it and returns its seq, and finish
 * later uses that seq to fill in the status, outcome and body shape. Both steps and the readers
 * share one mutex. The shaping functions hold no state, so they run outside the lock.
 */
#include "demo/request_log.h"

#include <array>
#include <chrono>
#include <string_view>

#include <fmt/format.h>

namespace tq::demo {
namespace {

std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string byte_count(std::size_t n) {
  return fmt::format("<{} bytes>", n);
}

// Query members whose values are credentials.
bool is_secret_parameter(std::string_view name) {
  // Names must match exactly, including case. A new credential parameter has to be added here, or
  // its value is logged in full.
  static constexpr std::array<std::string_view, 5> kSecret = {"ticket", "token", "refreshToken",
                                                              "access", "code"};
  for (auto secret : kSecret)
    if (name == secret) return true;
  return false;
}

// Keeps the scheme only when it is Bearer: "Bearer abc123" becomes "Bearer <6 bytes>", and any
// other value shows just its total length.
std::string authorization_shape(const std::string& value) {
  constexpr std::string_view kBearer = "Bearer ";
  if (value.starts_with(kBearer)) return "Bearer " + byte_count(value.size() - kBearer.size());
  return byte_count(value.size());
}

// Cuts the header at each semicolon and keeps what stands before the first equals sign: "a=1; b=2"
// gives ["a","b"]. Empty pieces are skipped, and with no cookies the result is an empty array, not
// null.
nlohmann::json cookie_names(const std::string& value) {
  nlohmann::json names = nlohmann::json::array();
  std::string_view rest = value;
  while (!rest.empty()) {
    auto end = rest.find(';');
    auto pair = rest.substr(0, end);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    auto eq = pair.find('=');
    if (!pair.empty()) names.push_back(std::string(pair.substr(0, eq)));
    // npos means this was the last piece; going on would wrap end + 1 round to 0 and loop forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return names;
}

// A referrer can carry a hand-off address; its query is never kept.
std::string without_query(const std::string& address) {
  // A fragment is cut as well as a query, and both leave the same mark: "/a?x=1" and "/a#x" each
  // become "/a?…".
  auto cut = address.find_first_of("?#");
  if (cut == std::string::npos) return address;
  return address.substr(0, cut) + "?…";
}

std::string value_type(const nlohmann::ordered_json& value) {
  if (value.is_string())
    return fmt::format("string({})", value.get_ref<const std::string&>().size());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return "number";
  if (value.is_null()) return "null";
  if (value.is_object()) return "object";
  // Only an array is left at this point, as a parsed value is one of the kinds tested above or an
  // array.
  return "array";
}

}  // namespace

std::uint64_t RequestLog::add(nlohmann::json entry) {
  std::lock_guard lock(mutex_);
  auto seq = next_seq_++;
  entry["seq"] = seq;
  entry["time_ms"] = now_ms();
  // Makes room before the push, so the list never grows past kMaxEntries.
  if (entries_.size() >= kMaxEntries) entries_.erase(entries_.begin());
  entries_.push_back(std::move(entry));
  return seq;
}

void RequestLog::finish(std::uint64_t seq, int status, const std::string& outcome,
                        nlohmann::json body) {
  std::lock_guard lock(mutex_);
  // Searches from the newest end, where a request still being answered usually is. If its entry
  // was dropped or cleared in the meantime, nothing is recorded.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if ((*it)["seq"] == seq) {
      (*it)["status"] = status;
      (*it)["outcome"] = outcome;
      (*it)["body"] = std::move(body);
      return;
    }
  }
}

nlohmann::json RequestLog::entries() const {
  std::lock_guard lock(mutex_);
  return nlohmann::json(entries_);
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

nlohmann::json body_shape(const std::string& body) {
  if (body.empty()) return {{"kind", "empty"}};
  // ordered_json keeps members in the order they were sent; plain json would sort them by name.
  auto parsed = nlohmann::ordered_json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return {{"kind", "text"}, {"bytes", body.size()}};
  // Compact means that writing the parsed value out again gives the same bytes: {"a":1} is
  // compact, {"a": 1} with a space is not.
  nlohmann::json shape = {{"kind", "json"}, {"compact", parsed.dump() == body}};
  if (parsed.is_object()) {
    nlohmann::json members = nlohmann::json::array();
    for (const auto& [name, value] : parsed.items()) members.push_back({name, value_type(value)});
    shape["type"] = "object";
    shape["members"] = std::move(members);
  } else {
    // Other top-level values get a type but no members: "abc" in quotes gives "string(3)", and
    // [1,2] gives "array".
    shape["type"] = value_type(parsed);
  }
  return shape;
}

nlohmann::json describe_request(const httplib::Request& request) {
  nlohmann::json query = nlohmann::json::array();
  for (const auto& [name, value] : request.params)
    query.push_back({name, is_secret_parameter(name) ? byte_count(value.size()) : value});

  nlohmann::json headers = nlohmann::json::object();
  // This is an allow list: a header that is neither here nor handled below stays out of the entry,
  // so a new header carrying a secret is not logged by default.
  static constexpr std::array<const char*, 6> kPlain = {"Content-Type",    "Content-Length",
                                                        "User-Agent",      "Origin",
                                                        "Accept-Language", "Sec-Fetch-Mode"};
  for (const char* name : kPlain) {
    if (request.has_header(name)) headers[name] = request.get_header_value(name);
  }
  if (request.has_header("Referer"))
    headers["Referer"] = without_query(request.get_header_value("Referer"));
  if (request.has_header("Authorization"))
    headers["Authorization"] = authorization_shape(request.get_header_value("Authorization"));
  if (request.has_header("Cookie"))
    headers["Cookie"] = cookie_names(request.get_header_value("Cookie"));

  return {{"kind", "https"},
          {"method", request.method},
          {"host", request.get_header_value("Host")},
          {"path", request.path},
          {"query", std::move(query)},
          {"headers", std::move(headers)},
          {"body", body_shape(request.body)}};
}

}  // namespace tq::demo
