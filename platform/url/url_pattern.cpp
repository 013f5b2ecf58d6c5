/*
 * Compiles a URL pattern into eight component matchers and tests URLs against them. A pattern
 * string is split into raw component texts by a rewinding state machine; process_init then merges
 * those with an optional base URL, and UrlPattern::compile turns each text into a Component. The
 * canonicalisers push fixed text through the URL parser so that pattern text and real URL text end
 * up in the same form. Matching runs all eight components over an already parsed Url, or over
 * loose component strings that first pass through the same process_init in its Url mode.
 */
#include "platform/url/url_pattern.h"

#include <array>

#include "platform/url/pattern_matcher.h"
#include "platform/url/pattern_parts.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url_record.h"

namespace tq::weburl {
namespace detail {

namespace {

using Text = std::expected<std::string, std::string>;

PatternError error(PatternError::Kind kind, std::string message) {
  return PatternError{kind, std::move(message)};
}

// The URL the canonicalisers start from: "https://dummy.invalid/".
UrlRecord dummy_url() {
  // Each canonicaliser takes a fresh record because basic_parse and the setters write their result
  // into it, and the result is then read back from a single field.
  UrlRecord r;
  r.scheme = "https";
  r.host = "dummy.invalid";
  r.has_host = true;
  r.path = "/";
  return r;
}

// Canonicalisers: each runs one piece of fixed pattern text through the URL
// parser the way the matching component of a real URL is produced.

Text canonicalize_protocol(std::string_view value) {
  // Empty text is legal in a pattern but has no scheme to parse, so it is returned before the
  // parser can reject "://dummy.test". Otherwise the whole dummy URL is parsed and its scheme read
  // back, which lower-cases it: "HTTPS" gives "https".
  if (value.empty()) return std::string();
  UrlRecord dummy;
  if (!basic_parse(std::string(value) + "://dummy.test", nullptr, dummy)) {
    return std::unexpected("invalid protocol \"" + std::string(value) + "\"");
  }
  return dummy.scheme;
}

// There is no failing path here or in canonicalize_password, and process_init relies on that by
// dereferencing both results unchecked. If either gains an error return, those two call sites must
// change with it.
Text canonicalize_username(std::string_view value) {
  UrlRecord dummy = dummy_url();
  set_username(dummy, value);
  return dummy.username;
}

Text canonicalize_password(std::string_view value) {
  UrlRecord dummy = dummy_url();
  set_password(dummy, value);
  return dummy.password;
}

Text canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy = dummy_url();
  // The state override starts the parser at the host, so only the host of the dummy record is
  // replaced by the canonical form of the text.
  if (!basic_parse(value, nullptr, dummy, State::Hostname)) {
    return std::unexpected("invalid hostname \"" + std::string(value) + "\"");
  }
  return dummy.host;
}

// Checks characters instead of parsing an address, because the text between two groups of a
// pattern may be just a piece of one, such as "[2001:DB8:". That piece comes back as "[2001:db8:";
// a character other than a hex digit, a bracket or a colon is an error.
Text canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    if (!is_ascii_hex(c) && c != '[' && c != ']' && c != ':') {
      return std::unexpected("invalid IPv6 hostname \"" + std::string(value) + "\"");
    }
    result += ascii_lower(c);
  }
  return result;
}

Text canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  UrlRecord dummy = dummy_url();
  // The scheme decides whether a port counts as the default one. With "https" the text "443"
  // leaves the port null and the result is empty; with no protocol the scheme is empty, no default
  // applies and "443" stays "443".
  dummy.scheme = protocol ? std::string(*protocol) : std::string();
  if (!basic_parse(value, nullptr, dummy, State::Port)) {
    return std::unexpected("invalid port \"" + std::string(value) + "\"");
  }
  return dummy.port < 0 ? std::string() : std::to_string(dummy.port);
}

Text canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  const bool leading_slash = value.front() == '/';
  // Text from the middle of a pattern may lack a leading slash, and the path parser would add one.
  // The "/-" prefix keeps the added characters known so they can be cut off again: "foo" is parsed
  // as "/-foo" and returned as "foo". The "-" also stops a leading "." or ".." from being taken as
  // a whole dot segment.
  std::string modified = leading_slash ? std::string() : std::string("/-");
  modified += value;
  UrlRecord dummy = dummy_url();
  dummy.path.clear();
  if (!basic_parse(modified, nullptr, dummy, State::PathStart)) {
    return std::unexpected("invalid pathname \"" + std::string(value) + "\"");
  }
  // The min keeps substr from throwing if the parsed path is shorter than the two-character
  // prefix.
  return leading_slash ? dummy.path
                       : dummy.path.substr(std::min<std::size_t>(2, dummy.path.size()));
}

Text canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy = dummy_url();
  dummy.path.clear();
  // The path is marked opaque and the parser started in its opaque state, so the text is not split
  // into segments at "/" and gains no leading slash.
  dummy.opaque_path = true;
  if (!basic_parse(value, nullptr, dummy, State::OpaquePath)) {
    return std::unexpected("invalid pathname \"" + std::string(value) + "\"");
  }
  return dummy.path;
}

Text canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy = dummy_url();
  // The record is put in the state the parser would have reached after reading "?", so value must
  // come without it; process_init strips the "?" first. The hash version below works the same way
  // with "#".
  dummy.has_query = true;
  if (!basic_parse(value, nullptr, dummy, State::Query)) {
    return std::unexpected("invalid search \"" + std::string(value) + "\"");
  }
  return dummy.query;
}

Text canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord dummy = dummy_url();
  dummy.has_fragment = true;
  if (!basic_parse(value, nullptr, dummy, State::Fragment)) {
    return std::unexpected("invalid hash \"" + std::string(value) + "\"");
  }
  return dummy.fragment;
}

const PatternOptions kDefaultOptions{};
// The first character bounds a named group: ":sub.example.com" accepts "a.example.com" but not
// "a.b.example.com", since a group stops at ".".
const PatternOptions kHostnameOptions{'.', 0, false};
// The second "/" is the prefix character: a slash right before a group belongs to that group. In
// "/users/:id?" the slash is therefore optional along with the id, and "/users" matches too.
const PatternOptions kPathnameOptions{'/', '/', false};

}  // namespace

// One compiled URL component. names[i] belongs to capture group i of the matcher, so both must
// come from the same part list, as compile_component ensures. match dereferences matcher
// unchecked, so a default-constructed Component must be filled before it is used.
struct Component {
  std::string pattern;
  std::vector<std::string> names;
  std::optional<ComponentMatcher> matcher;

  bool match(std::string_view input, ComponentMatch* out) const {
    // A null out asks for a plain yes or no and skips collecting groups.
    if (!out) return matcher->match(input, nullptr);
    std::vector<std::optional<std::string_view>> groups;
    if (!matcher->match(input, &groups)) return false;
    out->input = input;
    out->groups.clear();
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::optional<std::string> value;
      // The captured text is copied into a string of its own. A group that took no part in the
      // match, such as an unused optional one, still gets an entry under its name, with no value.
      if (i < groups.size() && groups[i]) value = std::string(*groups[i]);
      out->groups.emplace_back(names[i], std::move(value));
    }
    return true;
  }
};

struct CompiledPattern {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

namespace {

// Parses one component's text, running encode over its fixed text, and builds both the normalised
// pattern string and the matcher from the resulting parts. The same options must go to all three
// steps, or the printed pattern and the matcher could disagree about delimiters and prefixes.
std::expected<Component, PatternError> compile_component(std::string_view input,
                                                         const EncodingCallback& encode,
                                                         const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) {
    // The error kind is picked from how the message begins, so the wording is part of the
    // contract. Canonicaliser messages such as "invalid pathname" must not start with "invalid
    // pattern" or "duplicate", or they would be reported as syntax errors.
    bool syntax =
        parts.error().starts_with("invalid pattern") || parts.error().starts_with("duplicate");
    return std::unexpected(error(
        syntax ? PatternError::Kind::Syntax : PatternError::Kind::InvalidComponent, parts.error()));
  }
  Component c;
  for (const Part& p : *parts) {
    if (p.type == PartType::Regexp) {
      return std::unexpected(
          error(PatternError::Kind::RegexpGroup,
                "regular expression groups are not supported: (" + p.value + ")"));
    }
    // Every part that is not fixed text is a capture, wildcards included, and is recorded in
    // pattern order so that the index lines up with the matcher's groups.
    if (p.type != PartType::FixedText) c.names.push_back(p.name);
  }
  c.pattern = generate_pattern_string(*parts, options);
  c.matcher.emplace(*parts, options);
  return c;
}

// Asks whether the protocol pattern can match at least one special scheme, rather than comparing
// text. "http{s}?" and "*" both count as special, although neither is itself a scheme name.
bool matches_special_scheme(const Component& protocol) {
  for (std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.match(scheme, nullptr)) return true;
  }
  return false;
}

// Looks at the raw pattern text, where the opening bracket may stand alone, inside a group as "{["
// or escaped as "\[". Text shorter than two characters cannot be an IPv6 host.
bool hostname_is_ipv6(std::string_view s) {
  if (s.size() < 2) return false;
  return s[0] == '[' || ((s[0] == '{' || s[0] == '\\') && s[1] == '[');
}

// Pattern means the init holds pattern syntax that must be kept as written until compilation; Url
// means it holds literal values, which are canonicalised at once.
enum class InitType { Pattern, Url };

// Text taken from a base URL is literal. In a pattern it has to be escaped, or a base path "/a*b"
// would turn its "*" into a wildcard.
std::string base_string(std::string_view input, InitType type) {
  return type == InitType::Pattern ? escape_pattern_string(input) : std::string(input);
}

// In pattern text, "\/" and "{/" also begin with a slash once the syntax is read, so they count as
// absolute. In a literal URL value those characters have no such meaning.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::Url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::expected<std::string, PatternError> canonical(Text text) {
  if (!text) return std::unexpected(error(PatternError::Kind::InvalidComponent, text.error()));
  return std::move(*text);
}

// Component patterns are written without the "?", so it is dropped. The empty check matters
// because substr(1) on an empty view throws.
std::string_view raw_query(const Url& u) {
  auto s = u.search();
  return s.empty() ? s : s.substr(1);
}

std::string_view raw_fragment(const Url& u) {
  auto s = u.hash();
  return s.empty() ? s : s.substr(1);
}

// The Standard's "process a URLPatternInit"; `result` holds the defaults.
std::expected<PatternInit, PatternError> process_init(const PatternInit& init, InitType type,
                                                      PatternInit result) {
  // Declared outside the block because the pathname step further down still needs the base to
  // resolve a relative path.
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = parse(*init.base_url);
    if (!parsed) {
      return std::unexpected(
          error(PatternError::Kind::InvalidBaseUrl, "invalid base URL \"" + *init.base_url + "\""));
    }
    base = std::move(*parsed);
    const Url& b = *base;
    if (!init.protocol) result.protocol = base_string(b.scheme(), type);
    // Credentials are inherited only for literal URLs. A pattern leaves them unset, so compile
    // later makes them wildcards instead of silently requiring the base URL's user.
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username) {
      result.username = base_string(b.username(), type);
    }
    if (type != InitType::Pattern && !init.protocol && !init.hostname && !init.port &&
        !init.username && !init.password) {
      result.password = base_string(b.password(), type);
    }
    if (!init.protocol && !init.hostname) result.hostname = base_string(b.hostname(), type);
    // The port view holds digits only, so no escaping is needed. It is empty for a missing or
    // default port, and the pattern then requires an empty port instead of accepting any.
    if (!init.protocol && !init.hostname && !init.port) result.port = std::string(b.port());
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = base_string(b.pathname(), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = base_string(raw_query(b), type);
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = base_string(raw_fragment(b), type);
    }
  }
  const bool url = type == InitType::Url;
  if (init.protocol) {
    std::string_view v = *init.protocol;
    // Both "https:" and "https" are accepted; one trailing colon is dropped.
    if (v.ends_with(':')) v.remove_suffix(1);
    if (url) {
      auto c = canonical(canonicalize_protocol(v));
      if (!c) return std::unexpected(c.error());
      result.protocol = std::move(*c);
    } else {
      result.protocol = std::string(v);
    }
  }
  if (init.username) {
    result.username = url ? *canonicalize_username(*init.username) : *init.username;
  }
  if (init.password) {
    result.password = url ? *canonicalize_password(*init.password) : *init.password;
  }
  if (init.hostname) {
    if (url) {
      auto c = canonical(canonicalize_hostname(*init.hostname));
      if (!c) return std::unexpected(c.error());
      result.hostname = std::move(*c);
    } else {
      result.hostname = *init.hostname;
    }
  }
  if (init.port) {
    if (url) {
      // Uses the protocol settled above, given or inherited, to recognise a default port. The
      // protocol step must therefore stay ahead of this one.
      auto c = canonical(canonicalize_port(*init.port, result.protocol.value_or("")));
      if (!c) return std::unexpected(c.error());
      result.port = std::move(*c);
    } else {
      result.port = *init.port;
    }
  }
  if (init.pathname) {
    result.pathname = *init.pathname;
    // A relative path replaces what follows the last slash of the base path: "c" against "/a/b"
    // becomes "/a/" + "c" = "/a/c". This happens before canonicalisation, so that ".." segments in
    // a literal path are resolved against the joined result.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(*result.pathname, type)) {
      std::string base_path = base_string(base->pathname(), type);
      auto slash = base_path.rfind('/');
      if (slash != std::string::npos) {
        result.pathname = base_path.substr(0, slash + 1) + *result.pathname;
      }
    }
    if (url) {
      // An unknown, empty protocol is treated like a special one, so the path is handled as a
      // segmented path rather than an opaque one.
      const std::string protocol = result.protocol.value_or("");
      auto c = canonical(protocol.empty() || is_special_scheme(protocol)
                             ? canonicalize_pathname(*result.pathname)
                             : canonicalize_opaque_pathname(*result.pathname));
      if (!c) return std::unexpected(c.error());
      result.pathname = std::move(*c);
    }
  }
  if (init.search) {
    std::string_view v = *init.search;
    if (v.starts_with('?')) v.remove_prefix(1);
    if (url) {
      auto c = canonical(canonicalize_search(v));
      if (!c) return std::unexpected(c.error());
      result.search = std::move(*c);
    } else {
      result.search = std::string(v);
    }
  }
  if (init.hash) {
    std::string_view v = *init.hash;
    if (v.starts_with('#')) v.remove_prefix(1);
    if (url) {
      auto c = canonical(canonicalize_hash(v));
      if (!c) return std::unexpected(c.error());
      result.hash = std::move(*c);
    } else {
      result.hash = std::string(v);
    }
  }
  return result;
}

// The constructor string parser.
class ConstructorParser {
 public:
  enum class St {
    Init,
    Protocol,
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done
  };

  explicit ConstructorParser(std::string_view input) : input_(input) {}

  std::expected<PatternInit, PatternError> run() {
    auto tokens = tokenize(input_, TokenizePolicy::Lenient);
    if (!tokens) return std::unexpected(error(PatternError::Kind::Syntax, tokens.error()));
    tokens_ = std::move(*tokens);
    while (index_ < tokens_.size()) {
      increment_ = 1;
      if (tokens_[index_].type == TokenType::End) {
        // No ":" delimiter was found, so there is no protocol and the string is relative. Its
        // first token decides where it starts: "#" a hash, "?" a search, anything else a pathname.
        if (state_ == St::Init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(St::Hash, 1);
          } else if (is_search_prefix()) {
            change_state(St::Search, 1);
          } else {
            change_state(St::Pathname, 0);
          }
          // The helpers above have already placed index_ and zeroed increment_, so this adds
          // nothing and the loop looks at the token now under index_.
          index_ += increment_;
          continue;
        }
        // The input ended without "@" or a path, so what was scanned is a host and is read again
        // as one.
        if (state_ == St::Authority) {
          rewind_and_set(St::Hostname);
          index_ += increment_;
          continue;
        }
        change_state(St::Done, 0);
        break;
      }
      // Delimiters inside braces belong to the group and must not split the string, so tokens are
      // skipped until the depth is back to zero.
      if (tokens_[index_].type == TokenType::Open) {
        ++group_depth_;
        index_ += increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[index_].type == TokenType::Close) {
          --group_depth_;
        } else {
          index_ += increment_;
          continue;
        }
      }
      switch (state_) {
        case St::Init:
          if (is_char(index_, ":")) rewind_and_set(St::Protocol);
          break;
        case St::Protocol:
          if (is_char(index_, ":")) {
            // The protocol may itself be a pattern, so it is compiled here to learn whether it can
            // match a special scheme. That decides whether an authority is expected without "//",
            // and which default pathname change_state fills in.
            if (auto e = compute_special_flag(); !e) return std::unexpected(e.error());
            St next = St::Pathname;
            std::size_t skip = 1;
            if (is_char(index_ + 1, "/") && is_char(index_ + 2, "/")) {
              next = St::Authority;
              skip = 3;
            } else if (protocol_special_) {
              next = St::Authority;
            }
            change_state(next, skip);
          }
          break;
        case St::Authority:
          // Seeing "@" means the part already scanned was credentials, so it is read again from
          // its start to split user from password.
          if (is_char(index_, "@")) {
            rewind_and_set(St::Username);
          } else if (is_char(index_, "/") || is_search_prefix() || is_hash_prefix()) {
            rewind_and_set(St::Hostname);
          }
          break;
        case St::Username:
          if (is_char(index_, ":")) {
            change_state(St::Password, 1);
          } else if (is_char(index_, "@")) {
            change_state(St::Hostname, 1);
          }
          break;
        case St::Password:
          if (is_char(index_, "@")) change_state(St::Hostname, 1);
          break;
        case St::Hostname:
          // Bracket depth keeps the colons of an address such as "[::1]" from being taken for the
          // start of a port.
          if (is_char(index_, "[")) {
            ++ipv6_depth_;
          } else if (is_char(index_, "]")) {
            --ipv6_depth_;
          } else if (is_char(index_, ":") && ipv6_depth_ == 0) {
            change_state(St::Port, 1);
          } else if (is_char(index_, "/")) {
            change_state(St::Pathname, 0);
          } else if (is_search_prefix()) {
            change_state(St::Search, 1);
          } else if (is_hash_prefix()) {
            change_state(St::Hash, 1);
          }
          break;
        case St::Port:
          if (is_char(index_, "/")) {
            change_state(St::Pathname, 0);
          } else if (is_search_prefix()) {
            change_state(St::Search, 1);
          } else if (is_hash_prefix()) {
            change_state(St::Hash, 1);
          }
          break;
        case St::Pathname:
          if (is_search_prefix()) {
            change_state(St::Search, 1);
          } else if (is_hash_prefix()) {
            change_state(St::Hash, 1);
          }
          break;
        case St::Search:
          if (is_hash_prefix()) change_state(St::Hash, 1);
          break;
        case St::Hash:
        case St::Done:
          break;
      }
      index_ += increment_;
    }
    // A host written without a port means the default port. Left unset, it would become "*" in
    // compile and match any port.
    if (result_.hostname && !result_.port) result_.port = std::string();
    return std::move(result_);
  }

 private:
  // Lets callers look one or two tokens ahead without a bounds check; past the end they get the
  // last token.
  const Token& safe_token(std::size_t i) const {
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  bool is_char(std::size_t i, std::string_view value) const {
    const Token& t = safe_token(i);
    return t.value == value && (t.type == TokenType::Char || t.type == TokenType::EscapedChar ||
                                t.type == TokenType::InvalidChar);
  }
  bool is_hash_prefix() const { return is_char(index_, "#"); }
  // "?" is both the search delimiter and the optional modifier. After a name, a regexp, a closing
  // brace or "*" it is a modifier, so "/:id?" has no search, while "/a?q" does. An escaped "\?" is
  // taken as the delimiter whatever comes before it.
  bool is_search_prefix() const {
    if (is_char(index_, "?")) return true;
    if (tokens_[index_].value != "?") return false;
    if (index_ == 0) return true;
    TokenType prev = safe_token(index_ - 1).type;
    return !(prev == TokenType::Name || prev == TokenType::Regexp || prev == TokenType::Close ||
             prev == TokenType::Asterisk);
  }
  void rewind() {
    index_ = component_start_;
    increment_ = 0;
  }
  void rewind_and_set(St s) {
    rewind();
    state_ = s;
  }
  // Cuts the source text from the component's first token up to, but not including, the current
  // one, so it must run before index_ moves.
  std::string component_string() const {
    std::size_t begin = safe_token(component_start_).index;
    std::size_t end = tokens_[index_].index;
    return std::string(input_.substr(begin, end - begin));
  }
  // Init, Authority and Done have no field of their own and yield null, so leaving them stores
  // nothing.
  std::optional<std::string>* slot(St s) {
    switch (s) {
      case St::Protocol:
        return &result_.protocol;
      case St::Username:
        return &result_.username;
      case St::Password:
        return &result_.password;
      case St::Hostname:
        return &result_.hostname;
      case St::Port:
        return &result_.port;
      case St::Pathname:
        return &result_.pathname;
      case St::Search:
        return &result_.search;
      case St::Hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }
  void change_state(St next, std::size_t skip) {
    if (auto* s = slot(state_)) *s = component_string();
    if (state_ != St::Init && next != St::Done) {
      const bool up_to_password = state_ == St::Protocol || state_ == St::Authority ||
                                  state_ == St::Username || state_ == St::Password;
      const bool up_to_port = up_to_password || state_ == St::Hostname || state_ == St::Port;
      if (up_to_password &&
          (next == St::Port || next == St::Pathname || next == St::Search || next == St::Hash) &&
          !result_.hostname) {
        result_.hostname = std::string();
      }
      if (up_to_port && (next == St::Search || next == St::Hash) && !result_.pathname) {
        result_.pathname = protocol_special_ ? "/" : "";
      }
      if ((up_to_port || state_ == St::Pathname) && next == St::Hash && !result_.search) {
        result_.search = std::string();
      }
    }
    state_ = next;
    index_ += skip;
    component_start_ = index_;
    increment_ = 0;
  }
  std::expected<void, PatternError> compute_special_flag() {
    auto protocol = compile_component(component_string(), canonicalize_protocol, kDefaultOptions);
    if (!protocol) return std::unexpected(protocol.error());
    protocol_special_ = matches_special_scheme(*protocol);
    return {};
  }

  // A view of the caller's text, which must outlive run(); the component strings cut from it are
  // copies.
  std::string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t index_ = 0;
  std::size_t increment_ = 1;
  int group_depth_ = 0;
  int ipv6_depth_ = 0;
  bool protocol_special_ = false;
  St state_ = St::Init;
};

// Captures go into a local first, and out is assigned only when all eight components match, so a
// partial match leaves it empty.
void fill(std::optional<PatternMatch>& out, const CompiledPattern& p, std::string_view protocol,
          std::string_view username, std::string_view password, std::string_view hostname,
          std::string_view port, std::string_view pathname, std::string_view search,
          std::string_view hash) {
  PatternMatch m;
  if (p.protocol.match(protocol, &m.protocol) && p.username.match(username, &m.username) &&
      p.password.match(password, &m.password) && p.hostname.match(hostname, &m.hostname) &&
      p.port.match(port, &m.port) && p.pathname.match(pathname, &m.pathname) &&
      p.search.match(search, &m.search) && p.hash.match(hash, &m.hash)) {
    out = std::move(m);
  }
}

}  // namespace
}  // namespace detail

std::expected<PatternInit, PatternError> parse_constructor_string(
    std::string_view text, std::optional<std::string_view> base_url) {
  auto init = detail::ConstructorParser(text).run();
  if (!init) return init;
  // With no base to inherit from, a relative pattern such as "/foo" would have an open protocol,
  // so it is refused here. A base URL is only stored; compile parses it and reports it if invalid.
  if (!base_url && !init->protocol) {
    return std::unexpected(PatternError{PatternError::Kind::MissingProtocol,
                                        "a pattern without a base URL must name a protocol"});
  }
  if (base_url) init->base_url = std::string(*base_url);
  return init;
}

std::expected<UrlPattern, PatternError> UrlPattern::compile(const PatternInit& init,
                                                            Options options) {
  using namespace detail;
  // Starts from all-unset defaults so that a missing component can be told apart from one given as
  // "".
  auto processed = process_init(init, InitType::Pattern, PatternInit{});
  if (!processed) return std::unexpected(processed.error());
  PatternInit& p = *processed;
  for (auto* c : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                  &p.search, &p.hash}) {
    if (!*c) *c = "*";
  }
  // Real URLs report a default port as empty, so "https" with "443" must be compiled as an empty
  // port to match them. This works on the literal protocol text, so a protocol such as "http{s}?"
  // keeps its port as written.
  if (is_special_scheme(*p.protocol) && *p.port == std::to_string(default_port(*p.protocol))) {
    p.port = "";
  }
  auto compiled = std::make_shared<CompiledPattern>();
  // Moves a compiled component into place or hands back its error. The checks on failed below make
  // the first error the one reported.
  auto step = [](std::expected<Component, PatternError> c, Component& into) {
    if (!c) return std::optional<PatternError>(c.error());
    into = std::move(*c);
    return std::optional<PatternError>();
  };
  // Compiled port text is canonicalised without a scheme, so no default port is dropped at this
  // stage.
  const EncodingCallback port_encode = [](std::string_view v) {
    return canonicalize_port(v, std::nullopt);
  };
  std::optional<PatternError> failed;
  if (!failed) {
    failed = step(compile_component(*p.protocol, canonicalize_protocol, kDefaultOptions),
                  compiled->protocol);
  }
  if (!failed) {
    failed = step(compile_component(*p.username, canonicalize_username, kDefaultOptions),
                  compiled->username);
  }
  if (!failed) {
    failed = step(compile_component(*p.password, canonicalize_password, kDefaultOptions),
                  compiled->password);
  }
  if (!failed) {
    failed = step(compile_component(*p.hostname,
                                    hostname_is_ipv6(*p.hostname)
                                        ? EncodingCallback(canonicalize_ipv6_hostname)
                                        : EncodingCallback(canonicalize_hostname),
                                    kHostnameOptions),
                  compiled->hostname);
  }
  if (!failed) {
    failed = step(compile_component(*p.port, port_encode, kDefaultOptions), compiled->port);
  }
  PatternOptions compile_options = kDefaultOptions;
  // Case folding is limited to pathname, search and hash; the components compiled above do not
  // receive this option.
  compile_options.ignore_case = options.ignore_case;
  if (!failed) {
    // Needs the compiled protocol, so the protocol must be compiled before the pathname. If it can
    // match a special scheme, the path is split at "/"; otherwise it is treated as opaque text.
    if (matches_special_scheme(compiled->protocol)) {
      PatternOptions path_options = kPathnameOptions;
      path_options.ignore_case = options.ignore_case;
      failed = step(compile_component(*p.pathname, canonicalize_pathname, path_options),
                    compiled->pathname);
    } else {
      failed = step(compile_component(*p.pathname, canonicalize_opaque_pathname, compile_options),
                    compiled->pathname);
    }
  }
  if (!failed) {
    failed =
        step(compile_component(*p.search, canonicalize_search, compile_options), compiled->search);
  }
  if (!failed) {
    failed = step(compile_component(*p.hash, canonicalize_hash, compile_options), compiled->hash);
  }
  if (failed) return std::unexpected(*failed);
  return UrlPattern(std::move(compiled));
}

bool UrlPattern::matches(const Url& url) const {
  const auto& p = *impl_;
  auto query = url.search();
  auto fragment = url.hash();
  // Gives the same answer as exec but collects no groups, and stops at the first component that
  // does not match.
  return p.protocol.match(url.scheme(), nullptr) && p.username.match(url.username(), nullptr) &&
         p.password.match(url.password(), nullptr) && p.hostname.match(url.hostname(), nullptr) &&
         p.port.match(url.port(), nullptr) && p.pathname.match(url.pathname(), nullptr) &&
         p.search.match(query.empty() ? query : query.substr(1), nullptr) &&
         p.hash.match(fragment.empty() ? fragment : fragment.substr(1), nullptr);
}

std::optional<PatternMatch> UrlPattern::exec(const Url& url) const {
  std::optional<PatternMatch> out;
  detail::fill(out, *impl_, url.scheme(), url.username(), url.password(), url.hostname(),
               url.port(), url.pathname(), detail::raw_query(url), detail::raw_fragment(url));
  return out;
}

std::optional<PatternMatch> UrlPattern::exec(const PatternInit& input) const {
  // All eight components start as empty strings and process_init never unsets one, which is what
  // makes the unchecked dereferences below valid. Unlike in compile, a component left out here is
  // "" and not a wildcard.
  PatternInit defaults{"", "", "", "", "", "", "", "", std::nullopt};
  auto applied = detail::process_init(input, detail::InitType::Url, defaults);
  // Input that cannot be canonicalised, or has an invalid base URL, is reported as no match rather
  // than as an error.
  if (!applied) return std::nullopt;
  std::optional<PatternMatch> out;
  detail::fill(out, *impl_, *applied->protocol, *applied->username, *applied->password,
               *applied->hostname, *applied->port, *applied->pathname, *applied->search,
               *applied->hash);
  return out;
}

// These accessors return the pattern text regenerated from the parsed parts, not the caller's
// spelling: an "https" pattern given port "443" reports an empty port.
const std::string& UrlPattern::protocol() const {
  return impl_->protocol.pattern;
}
const std::string& UrlPattern::username() const {
  return impl_->username.pattern;
}
const std::string& UrlPattern::password() const {
  return impl_->password.pattern;
}
const std::string& UrlPattern::hostname() const {
  return impl_->hostname.pattern;
}
const std::string& UrlPattern::port() const {
  return impl_->port.pattern;
}
const std::string& UrlPattern::pathname() const {
  return impl_->pathname.pattern;
}
const std::string& UrlPattern::search() const {
  return impl_->search.pattern;
}
const std::string& UrlPattern::hash() const {
  return impl_->hash.pattern;
}

}  // namespace tq::weburl
