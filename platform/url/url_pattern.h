// URL patterns of the WHATWG URL Pattern Standard.
//
// Building a pattern has two exposed steps, so a caller can change
// components in between: `parse_constructor_string` reads a text such as
// "https://*.example.com" into components, and `UrlPattern::compile`
// canonicalises and compiles them (absent components become "*").
//
// Groups with a custom regular expression, such as ":id(\\d+)", are refused
// at compile time with `PatternError::Kind::RegexpGroup`; the wildcard
// forms "(.*)" and the segment form are ordinary groups and work.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/url/url.h"

namespace tq::weburl {

namespace detail {
struct CompiledPattern;
}

struct PatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

struct PatternError {
  enum class Kind {
    Syntax,            // not a well-formed pattern string
    InvalidComponent,  // a component text the URL parser refuses
    InvalidBaseUrl,
    MissingProtocol,  // a constructor string with neither protocol nor base URL
    RegexpGroup,      // custom regular-expression groups are not supported
  };
  Kind kind;
  std::string message;
};

// Reads a constructor string into components. With `base_url` the text
// may be relative and the result carries the base; without one it must
// name a protocol.
std::expected<PatternInit, PatternError> parse_constructor_string(
    std::string_view text, std::optional<std::string_view> base_url = std::nullopt);

struct ComponentMatch {
  std::string input;
  // Group name and value, in pattern order; nullopt for a group that took
  // no part in the match.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct PatternMatch {
  ComponentMatch protocol, username, password, hostname, port, pathname, search, hash;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

class UrlPattern {
 public:
  using Options = UrlPatternOptions;

  static std::expected<UrlPattern, PatternError> compile(const PatternInit& init,
                                                         Options options = {});

  bool matches(const Url& url) const;
  std::optional<PatternMatch> exec(const Url& url) const;
  // Input given as components, each canonicalised as the URL parser would;
  // nullopt when it does not match or a component cannot be canonicalised.
  std::optional<PatternMatch> exec(const PatternInit& input) const;

  // The normalised pattern strings of the components.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

 private:
  explicit UrlPattern(std::shared_ptr<const detail::CompiledPattern> impl)
      : impl_(std::move(impl)) {}
  std::shared_ptr<const detail::CompiledPattern> impl_;
};

}  // namespace tq::weburl
