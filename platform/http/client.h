// A blocking HTTPS client over libcurl with separate, exact deadlines for
// connecting, for the reply's head and for reading a body.
//
// A request is sent with `post`, which returns once the reply's head is in;
// the body is then read, or not, with `Reply::read_body` under a deadline of
// its own. Every request has its own connection. TLS certificates are always
// verified, redirects are never followed, only https addresses are accepted,
// and no environment variable (http_proxy, https_proxy, no_proxy, ...)
// changes where a request goes: only `NetworkOverrides` can.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/http/client_options.h"
#include "platform/http/request_header.h"

namespace tq::http {

enum class SendError {
  InvalidRequest,   // could not be built (bad header, not an https address); nothing sent
  ConnectTimedOut,  // the connection was not up within the connect time-out
  HeadTimedOut,     // the reply's head was not in within the head time-out
  Tls,              // handshake or certificate check failed
  Connection,       // name resolution, connection or transfer failure before the head
};

enum class BodyError {
  TimedOut,  // the body was not complete within the body time-out
  TooLarge,  // longer than the client's max_body_bytes
  Transfer,  // the connection failed or the body was malformed
};

namespace detail {
struct Transfer;
struct TransferDeleter {
  void operator()(Transfer* transfer) const;
};
}  // namespace detail

// The reply of one request, its head received. Dropping it unread ends the
// transfer and closes its connection.
class Reply {
 public:
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) noexcept;
  ~Reply();

  int status() const { return status_; }

  // Reads the rest of the body, waiting at most the client's body time-out
  // from this call. A later call returns the same outcome at once.
  std::expected<std::string, BodyError> read_body();

 private:
  friend class Client;
  Reply(std::unique_ptr<detail::Transfer, detail::TransferDeleter> transfer, int status);

  std::unique_ptr<detail::Transfer, detail::TransferDeleter> transfer_;
  int status_ = 0;
};

class Client {
 public:
  // None when libcurl cannot make a handle with these options.
  static std::optional<Client> make(ClientOptions options);

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  const ClientOptions& options() const { return *options_; }

  // POSTs `body` and waits for the final reply head, at most the head
  // time-out from this call.
  std::expected<Reply, SendError> post(std::string_view url, std::string_view body,
                                       std::span<const RequestHeader> headers = {});

  // The same with the header Content-Type: application/json added.
  std::expected<Reply, SendError> post_json(std::string_view url, std::string_view json_body,
                                            std::span<const RequestHeader> headers = {});

 private:
  struct Handle;
  struct HandleDeleter {
    void operator()(Handle* handle) const;
  };
  Client(std::shared_ptr<const ClientOptions> options, std::unique_ptr<Handle, HandleDeleter> handle);

  // Shared with the replies, which may outlive the client.
  std::shared_ptr<const ClientOptions> options_;
  // The configured libcurl handle that every request starts as a copy of.
  std::unique_ptr<Handle, HandleDeleter> handle_;
};

}  // namespace tq::http
