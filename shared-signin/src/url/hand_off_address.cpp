#include "shared-signin/src/url/hand_off_address.h"

#include "platform/text/utf.h"
#include "tq/settings.h"

namespace tq::signin {

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string sanitize_next(std::string_view text) {
  // 1. Trim Unicode white space.
  std::string_view t = text::trim_unicode_whitespace(text);
  // 2. Drop everything up to and including the first "://".
  if (auto scheme_end = t.find("://"); scheme_end != std::string_view::npos) {
    t.remove_prefix(scheme_end + 3);
  }
  // 3. The first "/", "?" or "#" starts the path; none means "/".
  const auto start = t.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  // 4. A query or fragment gets a "/" in front.
  std::string path = t[start] == '/' ? std::string(t.substr(start)) : "/" + std::string(t.substr(start));
  // 5. Collapse leading slashes to one.
  std::size_t slashes = 0;
  while (slashes + 1 < path.size() && path[slashes] == '/' && path[slashes + 1] == '/') ++slashes;
  // 6.
  return path.substr(slashes);
}

std::string session_url(std::string_view ticket, std::string_view next) {
  std::string url = settings::kPlatformOrigin;
  url += "/api/sso/session?ticket=";
  url += percent_encode(ticket);
  url += "&next=";
  url += percent_encode(next);
  return url;
}

}  // namespace tq::signin
