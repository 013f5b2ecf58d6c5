#include "scripts/init_script.h"

#include "scripts/embedded_scripts.h"
#include "scripts/js_literal.h"

namespace tq::app {

std::string main_window_init_script(std::string_view panel_url, std::string_view boot_language) {
  std::string script = "window.__TQ_PANEL_URL=" + js_string_literal(panel_url) +
                       ";\nwindow.__TQ_BOOT_LANG=" + js_string_literal(boot_language) + ";\n";
  script.append(BRIDGE_SCRIPT);
  return script;
}

std::string other_window_init_script(std::string_view panel_url) {
  std::string script = "window.__TQ_PANEL_URL=" + js_string_literal(panel_url) + ";\n";
  script.append(BRIDGE_SCRIPT);
  return script;
}

}  // namespace tq::app
