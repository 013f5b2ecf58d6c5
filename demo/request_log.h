// What the demo platform received, for tests to read back: every request
// (method, host, path, query, selected headers, the shape of the body) and
// every CONNECT the proxy was asked for. Secrets never enter the log:
// Authorization, cookies, tickets and token values appear only as lengths
// or names. Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace tq::demo {

class RequestLog {
 public:
  // The oldest entries are dropped beyond this many.
  static constexpr std::size_t kMaxEntries = 10000;

  // Adds "seq" (from 1, never reused, also across clear) and "time_ms"
  // (milliseconds since 1970) to the entry and keeps it; returns the seq.
  std::uint64_t add(nlohmann::json entry);
  // Records how a logged request was answered, and the shape of its body
  // (the server reads a body only after the entry was made).
  void finish(std::uint64_t seq, int status, const std::string& outcome, nlohmann::json body);
  nlohmann::json entries() const;  // a JSON array, oldest first
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<nlohmann::json> entries_;
  std::uint64_t next_seq_ = 1;
};

// The log entry of an HTTPS request: {"kind": "https", "method", "host",
// "path", "query": [[name, value]...], "headers": {...}, "body": shape}.
// Query values and header values that carry credentials appear only as
// their lengths, cookies only by name, and a Referer without its query.
nlohmann::json describe_request(const httplib::Request& request);

// The shape of a body: {"kind": "not-read"} (answered before reading it), {"kind": "empty"},
// {"kind": "text", "bytes": n} or
// {"kind": "json", "compact": bool, "type": ..., "members": [[name, type]...]}
// where a member's type is "string(<bytes>)", "true", "false", "number",
// "null", "object" or "array", in the order the sender wrote them.
nlohmann::json body_shape(const std::string& body);

}  // namespace tq::demo
