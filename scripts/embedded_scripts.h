// Texts embedded into the program when it is built.
#pragma once

#include <string_view>

namespace tq::app {

// The start-up script added to every shell window (page bridge and scope
// guard), with the platform's host filled in. init_script.h puts the page
// globals in front of it.
extern const std::string_view BRIDGE_SCRIPT;

// The offline page with its holes: "{{TITLE}}" (twice: the title element and
// the heading), "{{CODE_LINE}}" and "{{RETRY_URL_LITERAL}}" (a JavaScript
// expression inside the page's script). render_offline_page fills it.
extern const std::string_view OFFLINE_PAGE_TEMPLATE;

}  // namespace tq::app
