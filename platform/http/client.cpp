/*
 * Sends each POST on a copy of one configured libcurl handle and lets the calling thread drive the
 * transfer. The copy sits in a multi handle of its own, inside a heap object whose address
 * libcurl's callbacks receive. Sending runs that transfer until the final head is complete, then
 * hands the object to the reply. Reading the body resumes the same transfer under a new deadline.
 * Body bytes may already arrive while the head is awaited, so they are collected in the transfer
 * from the start, and a failure after the head shows up only when the body is read.
 */
#include "platform/http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace tq::http {

namespace {

using Clock = std::chrono::steady_clock;

// The first call decides for the whole process: a failed initialisation is remembered and not
// tried again. Other threads calling at the same time wait for its result.
bool global_init_done() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// On failure the old list is untouched and still owned by the caller's pointer.
bool slist_append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  // For a list that is not empty, libcurl returns the same head. Ownership is therefore released
  // first; a plain reset would free the list it is about to keep.
  list.reset(grown);
  return true;
}

// Folds only the ASCII letters, independent of the locale, which is enough for header names. Texts
// of different length are never equal.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

SendError send_error_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      // The only limit libcurl itself enforces is the connect time-out.
      return SendError::ConnectTimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      return SendError::Tls;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return SendError::InvalidRequest;
    default:
      return SendError::Connection;
  }
}

}  // namespace

namespace detail {

// One request in flight: its own easy handle in its own multi handle, so
// that the caller's thread drives it up to whichever deadline applies.
struct Transfer {
  // Shared ownership keeps the limits and the trace function valid for as long as the transfer
  // needs them.
  std::shared_ptr<const ClientOptions> options;
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  bool attached = false;
  // libcurl keeps only pointers to these two lists and to the request body, so they have to live
  // as long as the easy handle.
  Slist headers;
  Slist connect_to;
  std::string request_body;
  std::vector<std::string> sensitive_names;
  char error_text[CURL_ERROR_SIZE] = {};

  // The head being received; informational heads are dropped at their end.
  int status = 0;
  // Set once, at the blank line that ends the final head; header lines after that are ignored.
  bool head_done = false;
  std::string body;
  bool body_too_large = false;
  bool finished = false;
  CURLcode result = CURLE_OK;
  std::optional<std::expected<std::string, BodyError>> body_outcome;

  // The easy handle must leave the multi handle before either is cleaned up. The lists and the
  // body are members, so they are freed after this, when no handle points to them any more.
  ~Transfer() {
    if (attached) curl_multi_remove_handle(multi, easy);
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  // Drives the transfer until `done` holds or the deadline passes; false when
  // the deadline passed first.
  template <typename Done>
  bool run_until(Clock::time_point deadline, Done done) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        // Both conditions passed to run_until also hold once the transfer is finished, so a
        // failure here or in the poll below ends the loop.
        finish(CURLE_RECV_ERROR);
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
          finish(message->data.result);
        }
      }
      // Tested before the deadline, so a result that came in during the last pass still counts
      // even if time has just run out.
      if (done()) return true;
      const auto now = Clock::now();
      if (now >= deadline) return false;
      // Rounded up so that a remainder of 0.4 ms waits 1 ms; rounding down would give 0 and spin
      // until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      // Long waits are split to fit an int: with 90 s left, the first poll lasts at most 60 000 ms
      // and the loop then computes the rest anew.
      const int wait_ms = static_cast<int>(std::min<long long>(left, 60'000));
      if (curl_multi_poll(multi, nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
        finish(CURLE_RECV_ERROR);
      }
    }
  }

  void finish(CURLcode code) {
    // The first result stands, so a later error cannot replace it.
    if (finished) return;
    finished = true;
    result = code;
    if (code != CURLE_OK && options->trace && error_text[0] != '\0') {
      options->trace(std::string("error: ") + error_text);
    }
  }

  void on_header_line(std::string_view line) {
    if (head_done) return;  // trailers after the body
    if (line.starts_with("HTTP/")) {
      // "HTTP/1.1 200 OK" or "HTTP/2 200"
      const auto space = line.find(' ');
      status = 0;
      // Three characters must follow the space. In "HTTP/1.1 200 OK" the space is at 8, so the
      // digits at 9 to 11 build 2, 20, 200. Anything that is not a digit leaves the status at 0.
      if (space != std::string_view::npos && line.size() >= space + 4) {
        for (std::size_t i = space + 1; i < space + 4; ++i) {
          const char c = line[i];
          if (c < '0' || c > '9') {
            status = 0;
            break;
          }
          status = status * 10 + (c - '0');
        }
      }
      return;
    }
    if (line == "\r\n" || line == "\n") {
      // A 103 head, for example, is dropped here and the wait goes on; the next status line starts
      // the head that counts.
      if (status >= 100 && status < 200) {
        status = 0;
        return;
      }
      head_done = true;
    }
  }

  bool on_body_bytes(std::string_view bytes) {
    // A body of exactly the limit is accepted. With a limit of 10 and 8 bytes held, 2 more are
    // kept, while 3 more are refused as a whole.
    if (body.size() + bytes.size() > options->max_body_bytes) {
      body_too_large = true;
      return false;
    }
    body.append(bytes);
    return true;
  }

  // Works line by line and keeps the name, so "Authorization: abc" is traced as "Authorization:
  // [redacted]". A line without a colon, such as a plain request line, passes unchanged.
  std::string redacted(std::string_view head) const {
    std::string out;
    while (!head.empty()) {
      const auto end = head.find('\n');
      const std::string_view line =
          head.substr(0, end == std::string_view::npos ? head.size() : end + 1);
      head.remove_prefix(line.size());
      const auto colon = line.find(':');
      const bool secret =
          colon != std::string_view::npos &&
          std::ranges::any_of(sensitive_names, [&](const std::string& name) {
            return equals_ignoring_case(line.substr(0, colon), name);
          });
      if (secret) {
        out.append(line.substr(0, colon)).append(": [redacted]\r\n");
      } else {
        out.append(line);
      }
    }
    return out;
  }
};

// Defined here because deleting needs the complete type, which the header only declares.
void TransferDeleter::operator()(Transfer* transfer) const { delete transfer; }

}  // namespace detail

namespace {

size_t header_callback(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<detail::Transfer*>(user);
  transfer->on_header_line(std::string_view(data, size * count));
  return size * count;
}

size_t write_callback(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<detail::Transfer*>(user);
  // Returning fewer bytes than offered makes libcurl abort the transfer with a write error; this
  // is how an oversized body stops early.
  return transfer->on_body_bytes(std::string_view(data, size * count)) ? size * count : 0;
}

int debug_callback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* transfer = static_cast<detail::Transfer*>(user);
  const std::string_view text(data, size);
  switch (type) {
    case CURLINFO_TEXT:
      // The trace function is called without a test because this callback is installed only when
      // one is set.
      transfer->options->trace(std::string("* ").append(text));
      break;
    case CURLINFO_HEADER_OUT:
      transfer->options->trace(std::string("> ").append(transfer->redacted(text)));
      break;
    case CURLINFO_HEADER_IN:
      transfer->options->trace(std::string("< ").append(text));
      break;
    default:
      break;  // bodies and TLS records carry secrets
  }
  return 0;
}

// Settings that every request of the client shares.
bool configure(CURL* easy, const ClientOptions& options) {
  bool ok = true;
  // After the first refused option the others are skipped and ok stays false. The value's type
  // matters: libcurl reads it through variable arguments, so numbers must be passed as long or
  // curl_off_t.
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (options.connect_timeout) {
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout->count()));
  }
  if (options.user_agent) set(CURLOPT_USERAGENT, options.user_agent->c_str());
  const NetworkOverrides& overrides = options.overrides;
  if (overrides.ca_file) {
    // The file is then the only source of trust: no system directory either.
    set(CURLOPT_CAINFO, overrides.ca_file->c_str());
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  // An empty proxy stops libcurl from reading http_proxy, https_proxy and
  // all_proxy; an empty no-proxy list stops it from reading no_proxy.
  set(CURLOPT_PROXY, overrides.proxy ? overrides.proxy->c_str() : "");
  if (overrides.proxy) set(CURLOPT_NOPROXY, "");
  return ok;
}

}  // namespace

struct Client::Handle {
  CURL* easy = nullptr;
};

void Client::HandleDeleter::operator()(Handle* handle) const {
  // The handle is null when curl_easy_init failed in make().
  if (handle->easy != nullptr) curl_easy_cleanup(handle->easy);
  delete handle;
}

Client::Client(std::shared_ptr<const ClientOptions> options,
               std::unique_ptr<Handle, HandleDeleter> handle)
    : options_(std::move(options)), handle_(std::move(handle)) {}

// Defaulted here and not in the header, because Handle is complete only in this file.
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

std::optional<Client> Client::make(ClientOptions options) {
  if (!global_init_done()) return std::nullopt;
  std::unique_ptr<Handle, HandleDeleter> handle(new Handle);
  handle->easy = curl_easy_init();
  if (handle->easy == nullptr || !configure(handle->easy, options)) return std::nullopt;
  // The options may move now: libcurl has made its own copies of the strings that configure()
  // passed.
  return Client(std::make_shared<const ClientOptions>(std::move(options)), std::move(handle));
}

std::expected<Reply, SendError> Client::post_json(std::string_view url, std::string_view json_body,
                                                  std::span<const RequestHeader> headers) {
  std::vector<RequestHeader> all(headers.begin(), headers.end());
  all.push_back({"Content-Type", "application/json"});
  return post(url, json_body, all);
}

std::expected<Reply, SendError> Client::post(std::string_view url, std::string_view body,
                                             std::span<const RequestHeader> headers) {
  // Taken before anything is built, so the head time-out covers preparation, connecting and
  // sending as well as the wait for the reply.
  const auto start = Clock::now();
  std::unique_ptr<detail::Transfer, detail::TransferDeleter> transfer(new detail::Transfer);
  transfer->options = options_;
  // These names are redacted in the trace even if the caller did not mark them as sensitive.
  transfer->sensitive_names = {"Authorization", "Proxy-Authorization"};
  for (const RequestHeader& header : headers) {
    if (!is_header_name(header.name) || !is_header_value(header.value)) {
      return std::unexpected(SendError::InvalidRequest);
    }
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line =
        header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    if (!slist_append(transfer->headers, line)) return std::unexpected(SendError::InvalidRequest);
    if (header.sensitive) transfer->sensitive_names.push_back(header.name);
  }
  // Send the body straight away instead of waiting for "100 Continue".
  if (!slist_append(transfer->headers, "Expect:")) {
    return std::unexpected(SendError::InvalidRequest);
  }
  for (const std::string& entry : options_->overrides.connect_to) {
    if (!slist_append(transfer->connect_to, entry)) {
      return std::unexpected(SendError::InvalidRequest);
    }
  }
  // CURLOPT_POSTFIELDS does not copy the data, and the caller's view may end before the transfer
  // does.
  transfer->request_body.assign(body);

  // The copy takes over the shared settings, so options set below for this request do not reach
  // the next one.
  transfer->easy = curl_easy_duphandle(handle_->easy);
  transfer->multi = curl_multi_init();
  if (transfer->easy == nullptr || transfer->multi == nullptr) {
    return std::unexpected(SendError::Connection);
  }
  CURL* easy = transfer->easy;
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  // libcurl needs a terminated string, which a string_view does not promise. It copies the
  // address, so this local may go at the end of the call.
  const std::string url_text(url);
  set(CURLOPT_URL, url_text.c_str());
  set(CURLOPT_POST, 1L);
  set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->request_body.size()));
  set(CURLOPT_POSTFIELDS, transfer->request_body.c_str());
  set(CURLOPT_HTTPHEADER, transfer->headers.get());
  if (transfer->connect_to) set(CURLOPT_CONNECT_TO, transfer->connect_to.get());
  set(CURLOPT_ERRORBUFFER, transfer->error_text);
  set(CURLOPT_HEADERFUNCTION, header_callback);
  set(CURLOPT_HEADERDATA, transfer.get());
  set(CURLOPT_WRITEFUNCTION, write_callback);
  set(CURLOPT_WRITEDATA, transfer.get());
  if (options_->trace) {
    set(CURLOPT_DEBUGFUNCTION, debug_callback);
    set(CURLOPT_DEBUGDATA, transfer.get());
    set(CURLOPT_VERBOSE, 1L);
  }
  if (!ok) return std::unexpected(SendError::InvalidRequest);
  if (curl_multi_add_handle(transfer->multi, easy) != CURLM_OK) {
    return std::unexpected(SendError::Connection);
  }
  // Tells the destructor to detach the handle; the returns above leave it false because nothing
  // was attached yet.
  transfer->attached = true;

  detail::Transfer& t = *transfer;
  // Also stops when the transfer ends without a head. On a time-out the return destroys the
  // transfer, which closes its connection.
  if (!t.run_until(start + options_->head_timeout, [&] { return t.head_done || t.finished; })) {
    return std::unexpected(SendError::HeadTimedOut);
  }
  if (!t.head_done) {
    // A transfer that libcurl calls successful but that brought no complete head is still reported
    // as a connection failure.
    return std::unexpected(t.result == CURLE_OK ? SendError::Connection : send_error_of(t.result));
  }
  const int status = t.status;
  return Reply(std::move(transfer), status);
}

Reply::Reply(std::unique_ptr<detail::Transfer, detail::TransferDeleter> transfer, int status)
    : transfer_(std::move(transfer)), status_(status) {}

Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

// Must not be called on a reply that has been moved from, since its transfer pointer is then null.
std::expected<std::string, BodyError> Reply::read_body() {
  detail::Transfer& t = *transfer_;
  if (t.body_outcome) return *t.body_outcome;
  const auto deadline = Clock::now() + t.options->body_timeout;
  // If the whole body came in together with the head, the first pass finds the transfer finished,
  // or finishes it without waiting.
  if (!t.run_until(deadline, [&] { return t.finished; })) {
    t.body_outcome = std::unexpected(BodyError::TimedOut);
  } else if (t.body_too_large) {
    // Asked before the general result, because refusing the bytes also makes libcurl report a
    // write error, which would otherwise come out as Transfer.
    t.body_outcome = std::unexpected(BodyError::TooLarge);
  } else if (t.result != CURLE_OK) {
    t.body_outcome = std::unexpected(BodyError::Transfer);
  } else {
    t.body_outcome = std::move(t.body);
  }
  // The connection is of no further use.
  curl_multi_remove_handle(t.multi, t.easy);
  // Keeps the destructor from detaching the handle a second time.
  t.attached = false;
  return *t.body_outcome;
}

}  // namespace tq::http
