#include "context/embedded_assets.h"

#include <cstddef>
#include <cstdint>

namespace tq::context {
namespace embedded {
extern const std::uint8_t index_html_br[];
extern const std::size_t index_html_br_size;
}  // namespace embedded

shell::EmbeddedAssets embedded_assets() {
  std::map<std::string, shell::EmbeddedAsset, std::less<>> entries;
  entries.emplace(kStubPageKey,
                  shell::EmbeddedAsset{
                      .brotli = {embedded::index_html_br, embedded::index_html_br_size},
                      .content_type = "text/html",
                  });
  return shell::EmbeddedAssets(std::move(entries));
}

}  // namespace tq::context
