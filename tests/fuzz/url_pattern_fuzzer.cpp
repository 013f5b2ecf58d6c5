// A constructor string (up to the first newline) compiled and matched
// against the rest of the input read as an address.
#include <cstdint>
#include <string_view>

#include "platform/url/url.h"
#include "platform/url/url_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto newline = input.find('\n');
  std::string_view pattern_text = input.substr(0, newline);
  std::string_view address =
      newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
  auto init = tq::weburl::parse_constructor_string(pattern_text, "https://app.tamvo.example/");
  if (!init) return 0;
  auto pattern = tq::weburl::UrlPattern::compile(*init);
  if (!pattern) return 0;
  if (auto url = tq::weburl::parse(address)) {
    (void)pattern->matches(*url);
    (void)pattern->exec(*url);
  }
  return 0;
}
