// One HTTPS (or plain HTTP) request through libcurl for the demo tests,
// with the trust, connect-to mapping and proxy a test hands in.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <vector>

namespace tq::testing {

struct CurlRequest {
  std::string url;
  std::string method = "GET";
  std::optional<std::string> body;
  std::vector<std::string> headers;     // "Name: value"
  std::optional<std::string> ca_file;   // replaces the system roots
  std::vector<std::string> connect_to;  // libcurl CONNECT_TO entries
  std::optional<std::string> proxy;
  long timeout_ms = 15'000;
};

struct CurlResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  long connect_status = 0;  // the proxy's answer to CONNECT
  std::string body;
  std::vector<std::string> head_lines;  // every header line received, without CRLF

  // The value of the first header `name` (case-insensitive), or empty.
  std::string header(const std::string& name) const;
};

CurlResult perform(const CurlRequest& request);

}  // namespace tq::testing
