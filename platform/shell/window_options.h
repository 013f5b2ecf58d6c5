// What a window is built with. Everything not set keeps these defaults:
// resizable, minimizable, maximizable, closable, decorated, not transparent,
// not always on top, not centred, no minimum size.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tq::shell {

// An external address (https:// and the like), loaded as it is.
struct ExternalUrl {
  std::string url;
};

// A page of the context's embedded assets, by path ("index.html" or
// "/index.html"); served under the facility's own scheme as local content.
struct LocalPage {
  std::string path;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct WindowOptions {
  std::string label;
  std::variant<ExternalUrl, LocalPage> content = LocalPage{"index.html"};
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  // Scripts run at document start in the top frame only, in the page's own
  // world, after the page interface script.
  std::vector<std::string> init_scripts;
  // The shell has no drag-and-drop handling of its own: dragged files and
  // data reach the page as its own HTML drag events. Building with this on
  // fails.
  bool drag_drop_handling = false;
};

}  // namespace tq::shell
