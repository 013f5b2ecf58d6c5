// Arbitrary bytes through `parse`, alone and against a base; a parsed URL
// must parse back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  static const auto base = tq::weburl::parse("https://user@app.tamvo.example:8443/a/b?q#f");
  for (const tq::weburl::Url* b : {static_cast<const tq::weburl::Url*>(nullptr), &*base}) {
    auto url = tq::weburl::parse(input, b);
    if (!url) continue;
    auto again = tq::weburl::parse(url->href());
    if (!again || again->href() != url->href()) std::abort();
    (void)url->origin();
  }
  return 0;
}
