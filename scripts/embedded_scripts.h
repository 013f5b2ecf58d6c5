// Texts embedded into the program when it is built.
#pragma once

#include <string_view>

namespace tq::app {

// The start-up script added to every shell window (page bridge and scope
// guard), with the platform's host filled in. The main window's init script
// is the window.__TQ_PANEL_URL / __TQ_BOOT_LANG assignments followed by it.
std::string_view bridge_script();

// The offline page with its holes: "{{TITLE}}" (twice: the title element and
// the heading), "{{CODE_LINE}}" and "{{RETRY_URL_LITERAL}}" (a JavaScript
// expression inside the page's script). render_offline_page fills it.
std::string_view offline_page_template();

}  // namespace tq::app
