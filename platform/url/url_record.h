// The parser's working form of a URL, and the basic URL parser with state
// overrides (as the Standard's setters use it). Internal to platform/url:
// the URL Pattern canonicalisers need the overrides, other code uses url.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace tq::weburl::detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;  // serialised
  bool has_host = false;
  int port = -1;
  bool opaque_path = false;
  std::string path;  // serialised: "/a/b", or the opaque path
  std::string query;
  bool has_query = false;
  std::string fragment;
  bool has_fragment = false;

  void clear();
};

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Hostname,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
  None,  // no state override
};

// The default port of a special scheme, -1 for none (file or non-special).
int default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

// Runs the basic URL parser on `input` into `url`. Without an override the
// record is cleared first; with one it is changed in place. Returns false
// on failure (the record is then unspecified).
bool basic_parse(std::string_view input, const Url* base, UrlRecord& url,
                 State state_override = State::None);

// The username/password setters' encoding.
void set_username(UrlRecord& url, std::string_view value);
void set_password(UrlRecord& url, std::string_view value);

Url make_url(const UrlRecord& record);

}  // namespace tq::weburl::detail
