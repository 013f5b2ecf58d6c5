/*
 * Parses URL text into a UrlRecord with a state machine, then serialises the record into one href
 * string with offsets into it. parse() runs basic_parse(), which cleans the input, reads it byte
 * by byte and resolves it against an optional base, and passes the record to make_url(). With a
 * state override the same machine edits an existing record, starting in the given state and often
 * returning early. A path that is not opaque is kept serialised, such as "/a/b", and the path
 * helpers rely on that.
 */
#include "platform/url/url.h"

#include <charconv>

#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url_record.h"

namespace tq::weburl {
namespace detail {

struct UrlAccess {
  static Url make(const UrlRecord& r);
  static std::string_view query(const Url& u) {
    // The query lies between path_end_ and query_end_, and the +1 skips its '?'. In "a:b?c" these
    // offsets are 3 and 5, which leaves "c".
    return u.has_query_ ? u.slice(u.path_end_ + 1, u.query_end_) : std::string_view{};
  }
  static std::string_view fragment(const Url& u) {
    return u.has_fragment_ ? u.slice(u.query_end_ + 1, u.href_.size()) : std::string_view{};
  }
};

// Clearing in place lets the strings keep their buffers for the next parse. A field added to the
// record must be reset here too, or its value would carry over into the next parse on the same
// thread.
void UrlRecord::clear() {
  scheme.clear();
  username.clear();
  password.clear();
  host.clear();
  has_host = false;
  port = -1;
  opaque_path = false;
  path.clear();
  query.clear();
  has_query = false;
  fragment.clear();
  has_fragment = false;
}

// -1 means no default port and is also the record's value for an absent port. "file" has none
// although it is special, so is_special_scheme() names it separately. The scheme must already be
// in lower case.
int default_port(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? 80 : -1;
    case 3:
      return scheme == "wss" ? 443 : scheme == "ftp" ? 21 : -1;
    case 4:
      return scheme == "http" ? 80 : -1;
    case 5:
      return scheme == "https" ? 443 : -1;
    default:
      return -1;
  }
}

bool is_special_scheme(std::string_view scheme) {
  return default_port(scheme) != -1 || scheme == "file";
}

namespace {

// Lies outside 0 to 255, so no input byte can be taken for the end.
constexpr int kEof = -1;

bool is_c0_or_space(unsigned char c) {
  return c <= 0x20;
}

// Accepts "C:" and "C|"; the Path state later rewrites the second form to the first.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// The letter pair must fill a whole segment: "C:" and "C:/x" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool is_single_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

// The three sizes stand for "..", one dot written as "%2e", and both dots written that way, in
// either letter case.
bool is_double_dot(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return (s[0] == '.' && is_single_dot(s.substr(1))) ||
             (s[3] == '.' && is_single_dot(s.substr(0, 3)));
    case 6:
      return is_single_dot(s.substr(0, 3)) && is_single_dot(s.substr(3));
    default:
      return false;
  }
}

// path[0] of a serialised path ("" for an empty path).
std::string_view first_segment(std::string_view path) {
  // For "/C:/x" the second slash is at 3, so the result is the two characters "C:".
  if (path.empty()) return {};
  auto next = path.find('/', 1);
  return path.substr(1, next == std::string_view::npos ? next : next - 1);
}

// Drops the last segment: "/a/b" becomes "/a", and "/a" becomes empty. A file path that is just a
// drive, such as "/C:", stays, so ".." cannot climb above the drive. A path that is not empty must
// contain a slash, or erase() would throw.
void shorten_path(UrlRecord& url) {
  if (url.path.empty()) return;
  if (url.scheme == "file" && url.path.find('/', 1) == std::string::npos &&
      is_normalized_windows_drive_letter(url.path.substr(1))) {
    return;
  }
  url.path.erase(url.path.rfind('/'));
}

// Strips leading/trailing C0 controls and spaces, removes tabs and newlines
// and repairs ill-formed UTF-8. Returns a view of `input` when nothing else
// changes, else a view of `scratch`.
std::string_view preprocess(std::string_view input, std::string& scratch) {
  while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.front()))) {
    input.remove_prefix(1);
  }
  while (!input.empty() && is_c0_or_space(static_cast<unsigned char>(input.back()))) {
    input.remove_suffix(1);
  }
  bool clean = true;
  // A byte from 0x80 up forces the slow way, since it takes repair_utf8() to tell whether the text
  // is well-formed.
  for (char ch : input) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\t' || c == '\n' || c == '\r' || c >= 0x80) {
      clean = false;
      break;
    }
  }
  if (clean) return input;
  std::string stripped;
  stripped.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') stripped += c;
  }
  // When nothing needs repair, scratch is left untouched, so the stripped text has to be moved in
  // here.
  if (!repair_utf8(stripped, scratch)) scratch = std::move(stripped);
  return scratch;
}

// Holds views and no copies, so the base Url must stay alive and unchanged during the parse.
struct BaseParts {
  std::string_view scheme, username, password, host, path, query;
  bool has_host, has_query, opaque_path;
  int port;
};

BaseParts base_parts(const Url& b) {
  return BaseParts{b.scheme(),          b.username(),        b.password(), b.hostname(),
                   b.pathname(),        UrlAccess::query(b), b.has_host(), b.has_query(),
                   b.has_opaque_path(), b.port_number()};
}

void copy_authority(UrlRecord& url, const BaseParts& base) {
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.has_host = base.has_host;
  url.port = base.port;
}

// Expects digits only, which the Port state ensures. Checking after each digit rules out overflow,
// as value can reach at most 65535 * 10 + 9 = 655359. Leading zeros are accepted, so "0080" is 80.
bool parse_port(std::string_view digits, int& port) {
  int value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > 65535) return false;
  }
  port = value;
  return true;
}

}  // namespace

bool repair_utf8(std::string_view text, std::string& out) {
  auto is_cont = [&](std::size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  std::size_t i = 0;
  bool repaired = false;
  std::string result;
  std::size_t copied = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    // A len of 0 marks an ill-formed start. It stays 0 for stray continuation bytes, for 0xC0 and
    // 0xC1, which could only begin overlong forms, and for bytes above 0xF4.
    std::size_t len = 0;
    if (c < 0x80) {
      len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = is_cont(i + 1) ? 2 : 0;
    } else if (c >= 0xE0 && c <= 0xEF) {
      auto c1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      // Two lead bytes narrow the range of the second byte: 0xE0 needs at least 0xA0, which
      // excludes overlong forms, and 0xED at most 0x9F, which excludes surrogates.
      bool ok1 = (c == 0xE0)   ? (c1 >= 0xA0 && c1 <= 0xBF)
                 : (c == 0xED) ? (c1 >= 0x80 && c1 <= 0x9F)
                               : (c1 >= 0x80 && c1 <= 0xBF);
      len = ok1 && is_cont(i + 2) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4) {
      auto c1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      // Here 0xF0 needs at least 0x90 against overlong forms, and 0xF4 at most 0x8F to stay within
      // U+10FFFF.
      bool ok1 = (c == 0xF0)   ? (c1 >= 0x90 && c1 <= 0xBF)
                 : (c == 0xF4) ? (c1 >= 0x80 && c1 <= 0x8F)
                               : (c1 >= 0x80 && c1 <= 0xBF);
      len = ok1 && is_cont(i + 2) && is_cont(i + 3) ? 4 : 0;
    }
    if (len) {
      i += len;
      continue;
    }
    // Replace the maximal ill-formed prefix (at least one byte) by U+FFFD.
    result.append(text.substr(copied, i - copied));
    result += "\xEF\xBF\xBD";
    // A truncated sequence gives one U+FFFD, not one per byte: E2 82 41 becomes U+FFFD and "A". A
    // second byte that does not fit is not skipped but examined afresh, so E2 41 gives the same
    // result.
    std::size_t skip = 1;
    if (c >= 0xE0 && c <= 0xF4) {
      auto c1 = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
      bool ok1 = (c == 0xE0)   ? (c1 >= 0xA0 && c1 <= 0xBF)
                 : (c == 0xED) ? (c1 >= 0x80 && c1 <= 0x9F)
                 : (c == 0xF0) ? (c1 >= 0x90 && c1 <= 0xBF)
                 : (c == 0xF4) ? (c1 >= 0x80 && c1 <= 0x8F)
                               : (c1 >= 0x80 && c1 <= 0xBF);
      if (ok1) {
        skip = 2;
        if (c >= 0xF0 && is_cont(i + 2)) skip = 3;
      }
    }
    i += skip;
    copied = i;
    repaired = true;
  }
  if (!repaired) return false;
  result.append(text.substr(copied));
  out = std::move(result);
  return true;
}

// A state consumes the current byte by leaving p alone, as the loop adds 1, and hands it to the
// next state with --p. The record is edited in place, so after a return of false it may be partly
// changed.
bool basic_parse(std::string_view raw_input, const Url* base_url, UrlRecord& url,
                 State state_override) {
  const bool override = state_override != State::None;
  std::string cleaned;
  std::string_view in;
  if (!override) {
    url.clear();
    in = preprocess(raw_input, cleaned);
  } else {
    // Setters only remove tabs and newlines.
    bool clean = raw_input.find_first_of("\t\n\r") == std::string_view::npos;
    if (!clean) {
      for (char c : raw_input) {
        if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
      }
    }
    // The repair needs a string of its own because its source may be a view of cleaned. The final
    // view must refer to raw_input or cleaned, since repaired is gone before the loop starts.
    std::string repaired;
    if (repair_utf8(clean ? raw_input : std::string_view(cleaned), repaired)) {
      cleaned = std::move(repaired);
      clean = false;
    }
    in = clean ? raw_input : std::string_view(cleaned);
  }

  // Without a base this stays zeroed, with port 0 and not -1. States therefore test has_base
  // first, or, like Relative in a normal parse, are entered only when there is a base.
  BaseParts base{};
  const bool has_base = base_url != nullptr;
  if (has_base) base = base_parts(*base_url);

  State state = override ? state_override : State::SchemeStart;
  std::string buffer;
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  // Signed, because a state may step p back to -1 in order to read offset 0 again.
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(in.size());
  auto special = [&] { return is_special_scheme(url.scheme); };

  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = p < size ? static_cast<unsigned char>(in[static_cast<std::size_t>(p)]) : kEof;
    auto remaining = [&] {
      return p + 1 < size ? in.substr(static_cast<std::size_t>(p + 1)) : std::string_view{};
    };
    switch (state) {
      case State::SchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::Scheme;
        } else if (!override) {
          state = State::NoScheme;
          --p;
        } else {
          return false;
        }
        break;

      case State::Scheme:
        if (c != kEof &&
            (is_ascii_alpha(static_cast<char>(c)) || is_ascii_digit(static_cast<char>(c)) ||
             c == '+' || c == '-' || c == '.')) {
          buffer += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          if (override) {
            // Returning true before the assignment ignores the new scheme without reporting
            // failure. That happens for a switch between special and other schemes, for "file" on
            // a URL with credentials or a port, and for a file URL whose host is empty.
            if (is_special_scheme(url.scheme) != is_special_scheme(buffer)) return true;
            if ((!url.username.empty() || !url.password.empty() || url.port != -1) &&
                buffer == "file") {
              return true;
            }
            if (url.scheme == "file" && url.has_host && url.host.empty()) return true;
          }
          url.scheme = buffer;
          if (override) {
            // The port may be the new scheme's default: http with port 443 changed to https ends
            // up with no port.
            if (url.port == default_port(url.scheme)) url.port = -1;
            return true;
          }
          buffer.clear();
          if (url.scheme == "file") {
            state = State::File;
          } else if (special() && has_base && base.scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::SpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url.opaque_path = true;
            url.path.clear();
            state = State::OpaquePath;
          }
        } else if (!override) {
          // No colon ended the supposed scheme, so it was the start of a relative URL. Setting p
          // to -1 makes the loop resume at offset 0: "img/a.png" stops at the slash and is then
          // read again from the 'i'.
          buffer.clear();
          state = State::NoScheme;
          p = -1;
        } else {
          return false;
        }
        break;

      case State::NoScheme:
        // Relative input needs a base, and a base with an opaque path accepts nothing but a
        // fragment: against "mailto:a", "#x" works and "x" fails.
        if (!has_base || (base.opaque_path && c != '#')) return false;
        if (base.opaque_path && c == '#') {
          url.scheme = base.scheme;
          url.path = base.path;
          url.opaque_path = true;
          url.query = base.query;
          url.has_query = base.has_query;
          url.fragment.clear();
          url.has_fragment = true;
          state = State::Fragment;
        } else if (base.scheme != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && remaining().starts_with('/')) {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url.scheme = base.scheme;
        if (c == '/' || (special() && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          // Starts from the base and then cuts back according to c. Empty input keeps the
          // authority, path and query, and just the base's fragment is missing.
          copy_authority(url, base);
          url.path = base.path;
          url.query = base.query;
          url.has_query = base.has_query;
          if (c == '?') {
            url.query.clear();
            url.has_query = true;
            state = State::Query;
          } else if (c == '#') {
            url.has_fragment = true;
            state = State::Fragment;
          } else if (c != kEof) {
            // A path follows, so the base's query and last segment go: for "c" against "/a/b?q"
            // this leaves "/a", to which Path adds "/c".
            url.query.clear();
            url.has_query = false;
            shorten_path(url);
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority(url, base);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // The earlier '@' was part of the credentials, so it is put back in encoded form:
          // "a@b@h" has the username "a%40b". The '%' survives append_encoded() because kUserinfo
          // does not contain it.
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // The first colon separates the name from the password; later ones belong to the
            // password and come out as "%3A". The flag lives outside the loop, so it still holds
            // after a second '@'.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username,
                           static_cast<unsigned char>(b), kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return false;
          // The buffer holds what came after the last '@', which is the host and not credentials,
          // so Host must read it again. In "u@h/" p is 3 and the buffer "h": p drops to 1, and the
          // loop moves it to the 'h' at 2.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::Host:
      case State::Hostname:
        if (override && url.scheme == "file") {
          --p;
          state = State::FileHost;
        } else if (c == ':' && !inside_brackets) {
          // A colon needs a host before it. inside_brackets keeps the colons of "[::1]" from
          // getting here. An override of Hostname refuses a value that contains a port.
          if (buffer.empty()) return false;
          if (state_override == State::Hostname) return false;
          auto host = parse_host(buffer, !special());
          if (!host) return false;
          url.host = std::move(*host);
          url.has_host = true;
          buffer.clear();
          state = State::Port;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p;
          // A special URL needs a host. Other schemes may pass an empty one on to parse_host(),
          // unless an override would leave credentials or a port without a host.
          if (special() && buffer.empty()) return false;
          if (override && buffer.empty() &&
              (!url.username.empty() || !url.password.empty() || url.port != -1)) {
            return false;
          }
          auto host = parse_host(buffer, !special());
          if (!host) return false;
          url.host = std::move(*host);
          url.has_host = true;
          buffer.clear();
          state = State::PathStart;
          if (override) return true;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case State::Port:
        if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') ||
                   override) {
          // With an override the first byte that is not a digit ends the port, so "80x" sets 80,
          // while a value that starts with another character fails.
          if (!buffer.empty()) {
            int port = 0;
            if (!parse_port(buffer, port)) return false;
            url.port = port == default_port(url.scheme) ? -1 : port;
            buffer.clear();
            if (override) return true;
          }
          if (override) return false;
          state = State::PathStart;
          --p;
        } else {
          return false;
        }
        break;

      case State::File:
        url.scheme = "file";
        url.host.clear();
        url.has_host = true;
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (has_base && base.scheme == "file") {
          url.host = base.host;
          url.has_host = base.has_host;
          url.path = base.path;
          url.query = base.query;
          url.has_query = base.has_query;
          if (c == '?') {
            url.query.clear();
            url.has_query = true;
            state = State::Query;
          } else if (c == '#') {
            url.has_fragment = true;
            state = State::Fragment;
          } else if (c != kEof) {
            url.query.clear();
            url.has_query = false;
            // A drive letter in the input replaces the whole base path; other input replaces its
            // last segment.
            if (!starts_with_windows_drive_letter(in.substr(static_cast<std::size_t>(p)))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (has_base && base.scheme == "file") {
            url.host = base.host;
            url.has_host = base.has_host;
            if (!starts_with_windows_drive_letter(p < size ? in.substr(static_cast<std::size_t>(p))
                                                           : std::string_view{}) &&
                is_normalized_windows_drive_letter(first_segment(base.path))) {
              url.path += '/';
              url.path += first_segment(base.path);
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (!override && is_windows_drive_letter(buffer)) {
            state = State::Path;
          } else if (buffer.empty()) {
            url.host.clear();
            url.has_host = true;
            if (override) return true;
            state = State::PathStart;
          } else {
            auto host = parse_host(buffer, !special());
            if (!host) return false;
            // "localhost" and an empty host mean the same in a file URL and are stored as the
            // empty one.
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            url.has_host = true;
            if (override) return true;
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::PathStart:
        // A special URL ends up with at least "/" as its path: at the end of the input, --p sends
        // kEof on to Path, which appends an empty segment.
        if (special()) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (!override && c == '?') {
          url.has_query = true;
          state = State::Query;
        } else if (!override && c == '#') {
          url.has_fragment = true;
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        } else if (override && !url.has_host) {
          url.path += '/';
        }
        break;

      case State::Path: {
        const bool slash = c == '/' || (special() && c == '\\');
        if (c == kEof || slash || (!override && (c == '?' || c == '#'))) {
          // A dot segment that ends the path leaves an empty segment behind, so "/a/b/.." becomes
          // "/a/". Before a slash nothing is added, because the next segment brings its own slash.
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path += '/';
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path += '/';
          } else {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              // Turns "C|" into "C:", but just for the first segment of a file path.
              buffer[1] = ':';
            }
            url.path += '/';
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.has_query = true;
            state = State::Query;
          } else if (c == '#') {
            url.has_fragment = true;
            state = State::Fragment;
          }
        } else {
          // '%' is not in kPath, so "%2e" reaches the dot checks unchanged. With an override '?'
          // and '#' also arrive here and are encoded, as they do not end the path then.
          append_encoded(buffer, static_cast<unsigned char>(c), kPath);
        }
        break;
      }

      case State::OpaquePath:
        if (c == '?') {
          url.has_query = true;
          state = State::Query;
        } else if (c == '#') {
          url.has_fragment = true;
          state = State::Fragment;
        } else if (c == ' ') {
          // A space right before '?' or '#' is encoded. Left as it is, it would end the href once
          // query and fragment were removed, and a new parse would strip it.
          auto rest = remaining();
          if (rest.starts_with('?') || rest.starts_with('#')) {
            url.path += "%20";
          } else {
            url.path += ' ';
          }
        } else if (c != kEof) {
          append_encoded(url.path, static_cast<unsigned char>(c), kC0Control);
        }
        break;

      case State::Query: {
        // Copy the whole run up to '#' (or the end) at once.
        auto start = static_cast<std::size_t>(p);
        // With an override '#' is part of the value and gets encoded; otherwise it ends the query.
        auto end = override ? in.size() : in.find('#', start);
        if (end == std::string_view::npos) end = in.size();
        if (start < end) {
          url.has_query = true;
          append_encoded(url.query, in.substr(start, end - start),
                         special() ? kSpecialQuery : kQuery);
        }
        // p lands on the '#', which the loop's increment then skips, or on size, which ends the
        // parse.
        p = static_cast<std::ptrdiff_t>(end);
        if (p < size) {
          url.has_fragment = true;
          state = State::Fragment;
        }
        break;
      }

      case State::Fragment:
        if (c != kEof) {
          auto start = static_cast<std::size_t>(p);
          append_encoded(url.fragment, in.substr(start), kFragment);
          p = size;
        }
        break;

      case State::None:
        return false;
    }
    // Once a state has handled the EOF code point, parsing ends; a state
    // that stepped back runs it again.
    if (p >= size) break;
  }
  return true;
}

// ':', '/' and '@' are in the userinfo set, so a value containing them cannot end the username
// early in the href.
void set_username(UrlRecord& url, std::string_view value) {
  url.username.clear();
  append_encoded(url.username, value, kUserinfo);
}

void set_password(UrlRecord& url, std::string_view value) {
  url.password.clear();
  append_encoded(url.password, value, kUserinfo);
}

// Appends the pieces in href order and notes offsets on the way, so the order of the statements is
// the layout. An absent piece gets an empty range at the place where it would stand.
Url UrlAccess::make(const UrlRecord& r) {
  Url u;
  std::string& h = u.href_;
  // The 16 spare bytes cover the separators and a port of up to five digits, which come to at most
  // 13 bytes.
  h.reserve(r.scheme.size() + r.username.size() + r.password.size() + r.host.size() +
            r.path.size() + r.query.size() + r.fragment.size() + 16);
  auto at = [&] { return static_cast<std::uint32_t>(h.size()); };
  h += r.scheme;
  u.scheme_end_ = at();
  h += ':';
  u.username_begin_ = u.username_end_ = u.password_begin_ = u.password_end_ = at();
  u.host_begin_ = u.host_end_ = u.port_begin_ = u.port_end_ = at();
  if (r.has_host) {
    h += "//";
    u.username_begin_ = at();
    if (!r.username.empty() || !r.password.empty()) {
      h += r.username;
      u.username_end_ = at();
      if (!r.password.empty()) {
        h += ':';
        u.password_begin_ = at();
        h += r.password;
        u.password_end_ = at();
      } else {
        u.password_begin_ = u.password_end_ = at();
      }
      h += '@';
    } else {
      u.username_end_ = u.password_begin_ = u.password_end_ = at();
    }
    u.host_begin_ = at();
    h += r.host;
    u.host_end_ = u.port_begin_ = u.port_end_ = at();
    if (r.port != -1) {
      h += ':';
      u.port_begin_ = at();
      char digits[8];
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, r.port);
      h.append(digits, end);
      u.port_end_ = at();
      u.has_port_ = true;
    }
  } else if (!r.opaque_path && r.path.size() > 1 && r.path[0] == '/' && r.path[1] == '/') {
    // Without a host, the path "//x" would read back as an authority. The "/." prevents that, and
    // as path_begin_ is taken after it, the path range leaves it out.
    h += "/.";
  }
  u.path_begin_ = at();
  h += r.path;
  u.path_end_ = at();
  if (r.has_query) {
    h += '?';
    h += r.query;
  }
  // Equals path_end_ when there is no query. UrlAccess::fragment() relies on the '#' standing
  // exactly at this offset.
  u.query_end_ = at();
  if (r.has_fragment) {
    h += '#';
    h += r.fragment;
  }
  u.port_number_ = r.port;
  u.has_host_ = r.has_host;
  u.has_opaque_path_ = r.opaque_path;
  u.has_query_ = r.has_query;
  u.has_fragment_ = r.has_fragment;
  u.special_ = is_special_scheme(r.scheme);
  return u;
}

Url make_url(const UrlRecord& record) {
  return UrlAccess::make(record);
}

}  // namespace detail

std::string Url::origin() const {
  std::string_view s = scheme();
  if (s == "blob") {
    auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return "null";
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out(protocol());
    out += "//";
    out += host();
    return out;
  }
  return "null";
}

std::expected<Url, ParseError> parse(std::string_view input, const Url* base) {
  // The parse record's buffers are reused, so a parse allocates little more
  // than the href itself.
  thread_local detail::UrlRecord record;
  // Offsets are 32-bit: keep the href, at most about three times the input
  // plus the base, well inside that.
  constexpr std::size_t kMaxInput = std::size_t{1} << 28;
  // The limit is 268435456 bytes; three times that plus a base of the same size is about 1.07
  // billion, a quarter of the 32-bit range.
  if (input.size() > kMaxInput || (base && base->href().size() > kMaxInput)) {
    return std::unexpected(ParseError::Failure);
  }
  if (!detail::basic_parse(input, base, record)) return std::unexpected(ParseError::Failure);
  // The Url gets its own href string here, so the next parse on this thread may overwrite the
  // record.
  return detail::make_url(record);
}

}  // namespace tq::weburl
