// The window shell's configuration: what an application hands to the shell
// before it starts. The shell reads it and never changes it; one value lives
// as long as the application.
//
// Fixed program data (asset bytes, icon pixels, the page interface script)
// is referred to, not copied: those spans and views point at static storage.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/shell/permission_manifest.h"
#include "platform/shell/semantic_version.h"
#include "platform/url/glob.h"
#include "platform/url/url_pattern.h"

namespace tq::shell {

// ---- Access control -------------------------------------------------------

// Which pages an access entry admits.
struct PageContext {
  // Content the shell serves itself from the embedded assets.
  struct Local {};
  // A page whose address matches `pattern`; `text` is the origin as written.
  struct Remote {
    std::string text;
    weburl::UrlPattern pattern;
  };

  std::variant<Local, Remote> kind;

  bool is_local() const { return std::holds_alternative<Local>(kind); }
  const Remote* remote() const { return std::get_if<Remote>(&kind); }
};

// One way in which a command may be reached: the page fits `context`, and the
// webview label matches one of `webviews` or the window label one of `windows`.
struct AccessEntry {
  PageContext context;
  std::vector<weburl::Glob> windows;
  std::vector<weburl::Glob> webviews;
  std::optional<std::uint64_t> scope_id;
};

// Command name -> the entries that admit it. Keys are the names pages call:
// an application command as is ("tamvo_open_window"), a core command as
// "plugin:<plugin>|<command>" ("plugin:window|title").
using CommandAccess = std::map<std::string, std::vector<AccessEntry>, std::less<>>;

// The resolved access-control table that the access check reads
// (platform/shell/access_check.h). A name in `denied` is refused before
// `allowed` is consulted.
struct AccessTable {
  CommandAccess allowed;
  CommandAccess denied;
};

// ---- Configuration ----------------------------------------------------------

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct BuildSettings {
  std::string frontend_dist;           // folder of the bundled frontend
  std::optional<std::string> dev_url;  // none: no development server
};

struct AppSettings {
  // Windows the shell opens by itself at start; the application builds its own.
  std::vector<std::string> windows;
  std::optional<std::string> content_security_policy;
  // Injects the page interface scripts (AppContext::page_interface_scripts)
  // into every page while on.
  bool global_script_interface = true;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct BundleSettings {
  std::vector<std::string> icon_paths;  // absolute paths, in order
  std::string rpm_release;
  std::string macos_minimum_system_version;
  Size dmg_window;
  Point dmg_app_position;
  Point dmg_applications_folder_position;
  std::string ios_minimum_system_version;
  int android_min_sdk_version = 0;
};

struct Configuration {
  Identity identity;
  BuildSettings build;
  AppSettings app;
  BundleSettings bundle;
};

// ---- Assets, icon, package --------------------------------------------------

struct EmbeddedAsset {
  std::span<const std::uint8_t> brotli;  // Brotli-compressed content
  std::string_view content_type;         // e.g. "text/html"
};

// Local content, looked up by exact key ("/index.html"); how a local address
// becomes a key is the shell's business.
class EmbeddedAssets {
 public:
  EmbeddedAssets() = default;
  explicit EmbeddedAssets(std::map<std::string, EmbeddedAsset, std::less<>> entries)
      : entries_(std::move(entries)) {}

  const EmbeddedAsset* find(std::string_view key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, EmbeddedAsset, std::less<>>& entries() const { return entries_; }

 private:
  std::map<std::string, EmbeddedAsset, std::less<>> entries_;
};

// 8-bit RGBA, rows from the top; rgba.size() == width * height * 4.
struct WindowIcon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_identifier;
};

// ---- The whole context ------------------------------------------------------

struct AppContext {
  Configuration config;
  EmbeddedAssets assets;
  WindowIcon default_window_icon;
  PackageInfo package;
  Manifests manifests;
  AccessTable access;
  // Puts the application's own commands under the access check like the
  // core ones. Always on here.
  bool check_app_commands = true;
  // Injected at document start into every page, sub-frames included, before
  // any init script, while config.app.global_script_interface is on.
  std::vector<std::string_view> page_interface_scripts;
};

}  // namespace tq::shell
