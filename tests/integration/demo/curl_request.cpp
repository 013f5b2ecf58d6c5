/*
 * Sends one HTTP request with a fresh libcurl easy handle and gathers the outcome in a CurlResult.
 * While curl_easy_perform runs, two callbacks append the body and the header lines to that result.
 * An HTTP error status still leaves `code` at CURLE_OK; it reports transfer failures such as a
 * refused tunnel.
 */
#include "tests/integration/demo/curl_request.h"

#include <strings.h>

#include <memory>

namespace tq::testing {
namespace {

// Called once per piece of the body, so it appends. Returning anything but the full length would
// make curl abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Gets one line per call, status lines included, and drops the blank line that ends a head.
// Through a proxy the lines of the CONNECT answer arrive here too.
std::size_t append_head_line(char* data, std::size_t size, std::size_t count, void* out) {
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (!line.empty()) static_cast<std::vector<std::string>*>(out)->push_back(line);
  return size * count;
}

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

// Returns the first match without leading spaces, or an empty string if there is none. Asking for
// "content-type" finds "Content-Type: text/html"; the colon test keeps "content" from matching it.
std::string CurlResult::header(const std::string& name) const {
  for (const auto& line : head_lines) {
    if (line.size() > name.size() && line[name.size()] == ':' &&
        ::strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      auto value = line.substr(name.size() + 1);
      while (value.starts_with(' ')) value.erase(0, 1);
      return value;
    }
  }
  return {};
}

CurlResult perform(const CurlRequest& request) {
  CurlResult result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  // curl stores only the pointers to these lists, so they must live until the transfer is over.
  std::unique_ptr<curl_slist, SlistFree> headers, connect_to;
  // Appending returns the head of the list; release() gives up the old pointer first so that
  // reset() does not free it.
  for (const auto& header : request.headers)
    headers.reset(curl_slist_append(headers.release(), header.c_str()));
  for (const auto& entry : request.connect_to)
    connect_to.reset(curl_slist_append(connect_to.release(), entry.c_str()));

  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.body) {
    // The body is not copied and has to outlive the transfer; the explicit size lets it contain
    // zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body->size()));
  }
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (connect_to) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to.get());
  if (request.ca_file) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
  // An empty string turns off proxies taken from the environment. With a proxy given, the empty
  // NOPROXY likewise overrides a no_proxy variable, so that no host bypasses it.
  curl_easy_setopt(h, CURLOPT_PROXY, request.proxy ? request.proxy->c_str() : "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, request.proxy ? "" : "*");
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.timeout_ms);
  // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, append_head_line);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &result.head_lines);

  result.code = curl_easy_perform(h);
  // Both values stay 0 if no such answer came, as with connect_status when no proxy is used.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &result.connect_status);
  return result;
}

}  // namespace tq::testing
