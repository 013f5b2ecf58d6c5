// Local content: the context's embedded assets served under the facility's
// own scheme, "tq://localhost/<path>". A call from such a page is checked
// as local content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app_context.h"
#include "platform/shell/backend.h"

namespace tq::shell {

inline constexpr std::string_view kLocalScheme = "tq";
inline constexpr std::string_view kLocalOrigin = "tq://localhost";

// "index.html" and "/index.html" both give "tq://localhost/index.html".
std::string local_page_url(std::string_view path);

// True for an address on kLocalOrigin.
bool is_local_url(std::string_view url);

// The asset for a request path ("/index.html"), Brotli-decoded. Query and
// fragment are not part of the key. nullopt: no such asset, or it does not
// decode.
std::optional<backend::LocalResource> load_local_resource(const EmbeddedAssets& assets,
                                                          std::string_view path);

}  // namespace tq::shell
