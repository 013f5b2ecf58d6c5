/*
 * Registers the manifests of the shell's core plugins. Each plugin has a list of command names and
 * a list of default permissions; add_core_manifests turns the first into allow and deny
 * permissions through manifest_of_commands and the second into the manifest's default set. One
 * further manifest holds just a default set that points to the defaults of all nine plugins, so
 * the single reference "core:default" reaches them all. A default entry must be the hyphenated
 * allow name of a command in the same plugin's list, or resolving "core:default" fails.
 */
#include "context/core_manifests.h"

#include <array>
#include <string>

#include "context/command_permissions.h"

namespace tq::context {
namespace {

using std::string_view_literals::operator""sv;

// The sv suffix matters: with bare literals the array would hold char pointers and would not
// convert to a span of string views.
constexpr std::array kAppPluginCommands = {
    "app_hide"sv,
    "app_show"sv,
    "bundle_type"sv,
    "default_window_icon"sv,
    "fetch_data_store_identifiers"sv,
    "identifier"sv,
    "name"sv,
    "register_listener"sv,
    "remove_data_store"sv,
    "remove_listener"sv,
    "set_app_theme"sv,
    "set_dock_visibility"sv,
    "supports_multiple_windows"sv,
    kShellVersionCommand,
    "version"sv,
};
// Seven commands stay out of the default, among them app_hide, app_show and remove_data_store;
// granting them takes a reference to their own permission. "allow-tq-version" can only come from
// kShellVersionCommand, so the two spellings must agree.
constexpr std::array kAppDefault = {
    "allow-version"sv,         "allow-name"sv,
    "allow-tq-version"sv,      "allow-identifier"sv,
    "allow-bundle-type"sv,     "allow-register-listener"sv,
    "allow-remove-listener"sv, "allow-supports-multiple-windows"sv,
};

constexpr std::array kEventCommands = {"emit"sv, "emit_to"sv, "listen"sv, "unlisten"sv};
// Grants all four commands; a new event command has to be added here as well to be reached through
// the default.
constexpr std::array kEventDefault = {"allow-listen"sv, "allow-unlisten"sv, "allow-emit"sv,
                                      "allow-emit-to"sv};

// Names need to be unique only within one plugin: "new" here becomes "plugin:image|new", apart
// from "plugin:menu|new" and "plugin:tray|new".
constexpr std::array kImageCommands = {"from_bytes"sv, "from_path"sv, "new"sv, "rgba"sv, "size"sv};
constexpr std::array kImageDefault = {"allow-new"sv, "allow-from-bytes"sv, "allow-from-path"sv,
                                      "allow-rgba"sv, "allow-size"sv};

constexpr std::array kMenuCommands = {
    "append"sv,
    "create_default"sv,
    "get"sv,
    "insert"sv,
    "is_checked"sv,
    "is_enabled"sv,
    "items"sv,
    "new"sv,
    "popup"sv,
    "prepend"sv,
    "remove"sv,
    "remove_at"sv,
    "set_accelerator"sv,
    "set_as_app_menu"sv,
    "set_as_help_menu_for_nsapp"sv,
    "set_as_window_menu"sv,
    "set_as_windows_menu_for_nsapp"sv,
    "set_checked"sv,
    "set_enabled"sv,
    "set_icon"sv,
    "set_text"sv,
    "text"sv,
};
// Covers all 22 menu commands. The order differs from the command list, which makes no difference
// to the result, since resolved commands are collected in a sorted set.
constexpr std::array kMenuDefault = {
    "allow-new"sv,
    "allow-append"sv,
    "allow-prepend"sv,
    "allow-insert"sv,
    "allow-remove"sv,
    "allow-remove-at"sv,
    "allow-items"sv,
    "allow-get"sv,
    "allow-popup"sv,
    "allow-create-default"sv,
    "allow-set-as-app-menu"sv,
    "allow-set-as-window-menu"sv,
    "allow-text"sv,
    "allow-set-text"sv,
    "allow-is-enabled"sv,
    "allow-set-enabled"sv,
    "allow-set-accelerator"sv,
    "allow-set-as-windows-menu-for-nsapp"sv,
    "allow-set-as-help-menu-for-nsapp"sv,
    "allow-is-checked"sv,
    "allow-set-checked"sv,
    "allow-set-icon"sv,
};

constexpr std::array kPathCommands = {
    "basename"sv, "dirname"sv,   "extname"sv, "is_absolute"sv,
    "join"sv,     "normalize"sv, "resolve"sv, "resolve_directory"sv};
constexpr std::array kPathDefault = {
    "allow-resolve-directory"sv, "allow-resolve"sv, "allow-normalize"sv, "allow-join"sv,
    "allow-dirname"sv,           "allow-extname"sv, "allow-basename"sv,  "allow-is-absolute"sv};

constexpr std::array kResourcesCommands = {"close"sv};
constexpr std::array kResourcesDefault = {"allow-close"sv};

constexpr std::array kTrayCommands = {
    "get_by_id"sv,
    "new"sv,
    "remove_by_id"sv,
    "set_icon"sv,
    "set_icon_as_template"sv,
    "set_icon_with_as_template"sv,
    "set_menu"sv,
    "set_show_menu_on_left_click"sv,
    "set_temp_dir_path"sv,
    "set_title"sv,
    "set_tooltip"sv,
    "set_visible"sv,
};
// All twelve tray commands are granted, including those that change or remove an icon.
constexpr std::array kTrayDefault = {
    "allow-new"sv,
    "allow-get-by-id"sv,
    "allow-remove-by-id"sv,
    "allow-set-icon"sv,
    "allow-set-menu"sv,
    "allow-set-tooltip"sv,
    "allow-set-title"sv,
    "allow-set-visible"sv,
    "allow-set-temp-dir-path"sv,
    "allow-set-icon-as-template"sv,
    "allow-set-icon-with-as-template"sv,
    "allow-set-show-menu-on-left-click"sv,
};

constexpr std::array kWebviewCommands = {
    "clear_all_browsing_data"sv,
    "create_webview"sv,
    "create_webview_window"sv,
    "get_all_webviews"sv,
    "internal_toggle_devtools"sv,
    "print"sv,
    "reparent"sv,
    "set_webview_auto_resize"sv,
    "set_webview_background_color"sv,
    "set_webview_focus"sv,
    "set_webview_position"sv,
    "set_webview_size"sv,
    "set_webview_zoom"sv,
    "webview_close"sv,
    "webview_hide"sv,
    "webview_position"sv,
    "webview_show"sv,
    "webview_size"sv,
};
// Grants 4 of the 18 commands: three queries, by their names, and the devtools toggle.
// "allow-webview-position" belongs to webview_position, not to set_webview_position, which stays
// out together with creating and closing webviews.
constexpr std::array kWebviewDefault = {"allow-get-all-webviews"sv, "allow-webview-position"sv,
                                        "allow-webview-size"sv, "allow-internal-toggle-devtools"sv};

constexpr std::array kWindowCommands = {
    "activity_name"sv,
    "available_monitors"sv,
    "center"sv,
    "close"sv,
    "create"sv,
    "current_monitor"sv,
    "cursor_position"sv,
    "destroy"sv,
    "get_all_windows"sv,
    "hide"sv,
    "inner_position"sv,
    "inner_size"sv,
    "internal_toggle_maximize"sv,
    "is_always_on_top"sv,
    "is_closable"sv,
    "is_decorated"sv,
    "is_enabled"sv,
    "is_focused"sv,
    "is_fullscreen"sv,
    "is_maximizable"sv,
    "is_maximized"sv,
    "is_minimizable"sv,
    "is_minimized"sv,
    "is_resizable"sv,
    "is_visible"sv,
    "maximize"sv,
    "minimize"sv,
    "monitor_from_point"sv,
    "outer_position"sv,
    "outer_size"sv,
    "primary_monitor"sv,
    "request_user_attention"sv,
    "scale_factor"sv,
    "scene_identifier"sv,
    "set_always_on_bottom"sv,
    "set_always_on_top"sv,
    "set_background_color"sv,
    "set_badge_count"sv,
    "set_badge_label"sv,
    "set_closable"sv,
    "set_content_protected"sv,
    "set_cursor_grab"sv,
    "set_cursor_icon"sv,
    "set_cursor_position"sv,
    "set_cursor_visible"sv,
    "set_decorations"sv,
    "set_effects"sv,
    "set_enabled"sv,
    "set_focus"sv,
    "set_focusable"sv,
    "set_fullscreen"sv,
    "set_icon"sv,
    "set_ignore_cursor_events"sv,
    "set_max_size"sv,
    "set_maximizable"sv,
    "set_min_size"sv,
    "set_minimizable"sv,
    "set_overlay_icon"sv,
    "set_position"sv,
    "set_progress_bar"sv,
    "set_resizable"sv,
    "set_shadow"sv,
    "set_simple_fullscreen"sv,
    "set_size"sv,
    "set_size_constraints"sv,
    "set_skip_taskbar"sv,
    "set_theme"sv,
    "set_title"sv,
    "set_title_bar_style"sv,
    "set_visible_on_all_workspaces"sv,
    "show"sv,
    "start_dragging"sv,
    "start_resize_dragging"sv,
    "theme"sv,
    "title"sv,
    "toggle_maximize"sv,
    "unmaximize"sv,
    "unminimize"sv,
};
// Holds no set_ command, and neither create, close nor destroy. By their names the entries are
// queries, except internal_toggle_maximize, so anything more must be named in the capability
// itself.
constexpr std::array kWindowDefault = {
    "allow-get-all-windows"sv,    "allow-scale-factor"sv,
    "allow-inner-position"sv,     "allow-outer-position"sv,
    "allow-inner-size"sv,         "allow-outer-size"sv,
    "allow-is-fullscreen"sv,      "allow-is-minimized"sv,
    "allow-is-maximized"sv,       "allow-is-focused"sv,
    "allow-is-decorated"sv,       "allow-is-resizable"sv,
    "allow-is-maximizable"sv,     "allow-is-minimizable"sv,
    "allow-is-closable"sv,        "allow-is-visible"sv,
    "allow-is-enabled"sv,         "allow-title"sv,
    "allow-current-monitor"sv,    "allow-primary-monitor"sv,
    "allow-monitor-from-point"sv, "allow-available-monitors"sv,
    "allow-cursor-position"sv,    "allow-theme"sv,
    "allow-is-always-on-top"sv,   "allow-activity-name"sv,
    "allow-scene-identifier"sv,   "allow-internal-toggle-maximize"sv,
};

// The size is written out: a tenth entry doesn't compile until it is raised, and a size left too
// large would add an entry with an empty name. A plugin also has to appear in kCoreDefault below
// to be part of "core:default".
constexpr std::array<CorePlugin, 9> kPlugins = {{
    {"app", kAppPluginCommands, kAppDefault},
    {"event", kEventCommands, kEventDefault},
    {"image", kImageCommands, kImageDefault},
    {"menu", kMenuCommands, kMenuDefault},
    {"path", kPathCommands, kPathDefault},
    {"resources", kResourcesCommands, kResourcesDefault},
    {"tray", kTrayCommands, kTrayDefault},
    {"webview", kWebviewCommands, kWebviewDefault},
    {"window", kWindowCommands, kWindowDefault},
}};

// The umbrella set's members, in the order the window shell lists them.
constexpr std::array kCoreDefault = {
    "core:path:default"sv,      "core:event:default"sv, "core:window:default"sv,
    "core:webview:default"sv,   "core:app:default"sv,   "core:image:default"sv,
    "core:resources:default"sv, "core:menu:default"sv,  "core:tray:default"sv,
};

// Copies the views into strings, which the set then owns. The "default" identifier is only a label
// here: the resolver finds this set through the manifest's default_set member.
shell::PermissionSet default_set(std::span<const std::string_view> members) {
  return {.identifier = "default",
          .description = "",
          .permissions = std::vector<std::string>(members.begin(), members.end())};
}

}  // namespace

// The span points into a constant with static lifetime, so it stays valid for the whole run.
std::span<const CorePlugin> core_plugins() {
  return kPlugins;
}

void add_core_manifests(shell::Manifests& manifests) {
  shell::Manifest core;
  // This manifest has no permissions of its own; its members are qualified names, which lead the
  // resolver on to the plugin manifests.
  core.default_set = default_set(kCoreDefault);
  manifests.emplace(kCoreManifestName, std::move(core));
  for (const CorePlugin& plugin : kPlugins) {
    shell::Manifest manifest = manifest_of_commands(plugin.commands);
    // manifest_of_commands leaves the default set empty, so it is filled in here. The members are
    // plain names, which the resolver looks up in this same manifest.
    manifest.default_set = default_set(plugin.default_set);
    // The key has to equal what precedes the last colon in kCoreDefault: "core:path:default" is
    // looked up under "core:path".
    manifests.emplace(std::string(kCoreManifestName) + ":" + std::string(plugin.name),
                      std::move(manifest));
  }
}

}  // namespace tq::context
