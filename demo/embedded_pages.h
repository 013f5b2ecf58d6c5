// The files of demo/pages, compiled into the program at build time.
#pragma once

#include <span>
#include <string_view>

namespace tq::demo {

struct EmbeddedPage {
  std::string_view name;  // file name inside demo/pages, e.g. "panel.html"
  std::string_view content;
};

std::span<const EmbeddedPage> embedded_pages();

}  // namespace tq::demo
