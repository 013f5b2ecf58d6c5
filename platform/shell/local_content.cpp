/*
 * Builds and recognises addresses on the local origin and turns a request path into bytes with a
 * content type. A lookup strips the path down to an asset key, finds the asset, decompresses it
 * and then settles its type. Failure at either the lookup or the decompression gives nullopt, so a
 * caller can't tell the two apart.
 */
#include "platform/shell/local_content.h"

#include <brotli/decode.h>

namespace tq::shell {

std::string local_page_url(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string url(kLocalOrigin);
  url += '/';
  url += path;
  return url;
}

bool is_local_url(std::string_view url) {
  return url.starts_with(kLocalOrigin) && url.size() > kLocalOrigin.size() &&
         url[kLocalOrigin.size()] == '/';
}

namespace {

std::optional<std::string> brotli_decode(std::span<const std::uint8_t> input) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string output;
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  // Starts at this value only to enter the loop. The decoded size isn't known beforehand, so
  // output is collected in chunks of up to 16384 bytes. Truncated input ends the loop with a
  // request for more input, which counts as failure below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t buffer[16384];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    output.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return output;
}

std::string_view guess_content_type(std::string_view path) {
  struct Known {
    std::string_view suffix, type;
  };
  static constexpr Known kKnown[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
  };
  for (const Known& known : kKnown) {
    // Case matters: "/a.HTML" falls through to the generic type.
    if (path.ends_with(known.suffix)) return known.type;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<backend::LocalResource> load_local_resource(const EmbeddedAssets& assets,
                                                          std::string_view path) {
  // "/a.js?v=2#top" becomes "/a.js"; with neither mark present, npos keeps the whole path.
  path = path.substr(0, path.find_first_of("?#"));
  std::string key = path.starts_with('/') ? std::string(path) : "/" + std::string(path);
  const EmbeddedAsset* asset = assets.find(key);
  if (asset == nullptr) return std::nullopt;
  auto bytes = brotli_decode(asset->brotli);
  if (!bytes) return std::nullopt;
  // A type stored with the asset wins over the suffix guess.
  std::string type(asset->content_type.empty() ? guess_content_type(key) : asset->content_type);
  return backend::LocalResource{std::move(*bytes), std::move(type)};
}

}  // namespace tq::shell
