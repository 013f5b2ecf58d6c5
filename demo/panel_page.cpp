/*
 * Finds the content for a request path in two layers. PageTable looks first in its own map, which
 * is filled at run time, and then falls back to the fixed routes, which name files embedded in the
 * program. The map is read and written under one mutex; the embedded layer is constant and needs
 * none. Results are copies, so a caller may keep one while another thread replaces the page.
 */
#include "demo/panel_page.h"

#include <array>
#include <utility>

#include "demo/embedded_pages.h"

namespace tq::demo {
namespace {

struct Route {
  std::string_view path;
  std::string_view file;
};

// Paths are compared whole, which is why the panel has one row with the trailing slash and one
// without.
constexpr std::array<Route, 6> kRoutes = {{
    {"/app/tessolin", "panel.html"},
    {"/app/tessolin/", "panel.html"},
    {"/app/tessolin/assets/panel.js", "panel.js"},
    {"/", "launcher.html"},
    {"/index.html", "launcher.html"},
    {"/home", "launcher.html"},
}};

}  // namespace

std::string content_type_for(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kTypes = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
  }};
  // The match is on the end of the name and is case-sensitive: "data.json" passes over ".js" and
  // matches ".json", while "A.PNG" gets the fallback type.
  for (const auto& [extension, type] : kTypes) {
    if (file_name.ends_with(extension)) return std::string(type);
  }
  return "application/octet-stream";
}

std::optional<ServedPage> embedded_page_for(std::string_view path) {
  for (const auto& route : kRoutes) {
    if (route.path != path) continue;
    for (const auto& page : embedded_pages()) {
      if (page.name == route.file)
        return ServedPage{content_type_for(route.file), std::string(page.content)};
    }
  }
  return std::nullopt;
}

void PageTable::put(std::string path, ServedPage page) {
  std::lock_guard lock(mutex_);
  pages_.insert_or_assign(std::move(path), std::move(page));
}

std::optional<ServedPage> PageTable::find(std::string_view path) const {
  {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator lets a string_view be looked up without building a string.
    // The copy is made while the lock is still held.
    if (auto it = pages_.find(path); it != pages_.end()) return it->second;
  }
  return embedded_page_for(path);
}

}  // namespace tq::demo
