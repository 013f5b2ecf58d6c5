// WHATWG URL parsing and serialisation.
//
// `parse` runs the basic URL parser of the URL Standard (special and
// non-special schemes, opaque paths, IPv4/IPv6 hosts, IDNA through ICU's
// UTS 46) and yields an immutable `Url`. A parse failure is a value.
//
// A `Url` keeps its whole serialisation (href) in one buffer; every accessor
// is a view into it, so the accessors are valid as long as the `Url` lives
// and cost nothing. The strings are those the URL Standard's API gives
// (`new URL(...).protocol` and so on).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tq::weburl {

namespace detail {
struct UrlAccess;
}

enum class ParseError { Failure };

class Url {
 public:
  std::string_view href() const { return href_; }
  // The serialised origin: "scheme://host[:port]" for http(s)/ws(s)/ftp and
  // for blob: URLs holding one of those, "null" for every opaque origin.
  std::string origin() const;
  std::string_view protocol() const { return slice(0, scheme_end_ + 1); }  // "https:"
  std::string_view scheme() const { return slice(0, scheme_end_); }        // "https"
  std::string_view username() const { return slice(username_begin_, username_end_); }
  std::string_view password() const { return slice(password_begin_, password_end_); }
  // host[:port]; empty when the host is null.
  std::string_view host() const {
    return has_port_ ? slice(host_begin_, port_end_) : slice(host_begin_, host_end_);
  }
  std::string_view hostname() const { return slice(host_begin_, host_end_); }
  // "" when there is no port or it is the scheme's default port.
  std::string_view port() const { return slice(port_begin_, port_end_); }
  std::string_view pathname() const { return slice(path_begin_, path_end_); }
  // "?query" / "#fragment"; "" when null or empty.
  std::string_view search() const {
    return query_end_ - path_end_ > 1 ? slice(path_end_, query_end_) : std::string_view{};
  }
  std::string_view hash() const {
    return href_.size() - query_end_ > 1 ? slice(query_end_, href_.size()) : std::string_view{};
  }

  bool has_host() const { return has_host_; }
  // The host as serialised: domains in lower-case ASCII form, IPv4 in dotted
  // decimal, IPv6 in brackets. Same bytes as hostname().
  std::string_view host_text() const { return hostname(); }

  bool has_opaque_path() const { return has_opaque_path_; }
  bool is_special() const { return special_; }
  // Null query / fragment are distinct from empty ones ("http://a/?" has an
  // empty query, "http://a/" a null one).
  bool has_query() const { return has_query_; }
  bool has_fragment() const { return has_fragment_; }
  // The numeric port, or -1 when null (a default port is null).
  int port_number() const { return port_number_; }

 private:
  friend struct detail::UrlAccess;
  std::string_view slice(std::size_t b, std::size_t e) const {
    return std::string_view(href_).substr(b, e - b);
  }

  // href_ = scheme ":" ["//" [user [":" pass] "@"] host [":" port]] ["/."] path
  //         ["?" query] ["#" fragment]
  std::string href_;
  std::uint32_t scheme_end_ = 0;  // index of the ':' after the scheme
  std::uint32_t username_begin_ = 0, username_end_ = 0;
  std::uint32_t password_begin_ = 0, password_end_ = 0;
  std::uint32_t host_begin_ = 0, host_end_ = 0;
  std::uint32_t port_begin_ = 0, port_end_ = 0;  // digits only
  std::uint32_t path_begin_ = 0, path_end_ = 0;  // path_end_ = start of "?" or "#" or end
  std::uint32_t query_end_ = 0;                  // start of "#" or end
  int port_number_ = -1;
  bool has_host_ = false;
  bool has_port_ = false;
  bool has_opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
  bool special_ = false;
};

// Parses `input` against the optional `base` (the Standard's basic URL
// parser with no state override). Leading/trailing C0 controls and spaces
// are stripped and tabs/newlines removed, as the Standard says.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

}  // namespace tq::weburl
