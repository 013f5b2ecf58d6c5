// The command names the access table must admit, written out by hand from
// the access table's own listing (not from the manifests), so that a
// derivation that drifts from it is caught.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tq::context::testing {

// Holds 112 names: 20 application commands and 92 from the core plugins. The result is a sorted
// set, so the order in which the lists are written does not matter, but a name entered twice would
// vanish silently.
inline std::set<std::string, std::less<>> expected_allowed_commands() {
  // Plugins are named here without the "core:" that their manifests carry. The lists hold what the
  // plugins allow by default, which can be less than they define: webview has 4 names here out of
  // 18 commands, and window has 28 out of 78.
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> core = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "tq_version", "version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  // Application commands stand under their bare names, without a plugin prefix. A command added to
  // the application's access has to be added here as well, or the comparison with the built table
  // fails.
  std::set<std::string, std::less<>> names = {
      "qeno_devtools",
      "qeno_private_window",
      "qeno_set_options",
      "tamvo_app_ready",
      "tamvo_gate_open",
      "tamvo_gate_show",
      "tamvo_open_app_window",
      "tamvo_open_window",
      "tamvo_signin_forget",
      "tamvo_signin_forget_here",
      "tamvo_signin_mint",
      "tamvo_signin_share",
      "tamvo_signin_state",
      "tamvo_update_begin",
      "tamvo_update_chunk",
      "tamvo_update_install",
      "tamvo_window_ctl",
      "tts_available",
      "tts_speak",
      "tts_stop",
  };
  for (const auto& [plugin, commands] : core) {
    for (std::string_view command : commands) {
      // Gives names such as "plugin:menu|popup". The plugin part keeps equal command names apart:
      // "new" appears under image, menu and tray and must count three times, as "plugin:image|new"
      // and so on.
      names.insert("plugin:" + std::string(plugin) + "|" + std::string(command));
    }
  }
  return names;
}

}  // namespace tq::context::testing
