/*
 * Puts the application context together from constants, the caller's assets and the permission
 * data. build_app_context runs in dependency order: the manifests go in first, the capability's
 * permissions are resolved through them, and the access table is built from the resolved names. A
 * step that fails returns a ContextError with a readable message, and the half-filled context is
 * dropped.
 */
#include "context/context_builder.h"

#include <fmt/format.h>

#include "context/access_table.h"
#include "context/app_manifest.h"
#include "context/capability.h"
#include "context/core_manifests.h"
#include "context/default_icon.h"
#include "context/page_interface_script.h"

namespace tq::context {
namespace {

// Set by the build: the project's icon folder.
#ifndef TQ_ICON_FOLDER
#error "TQ_ICON_FOLDER must name the icon folder"
#endif

// Also the source of the package identifier, so changing it changes that too.
constexpr std::string_view kProductName = "Tamvo-tessolin";
// Must parse as a semantic version, or package_info fails and no context is built.
constexpr std::string_view kVersion = "1.0.0";

std::string icon_path(std::string_view file) {
  return fmt::format("{}/{}", TQ_ICON_FOLDER, file);
}

shell::Configuration configuration() {
  return {
      .identity = {.product_name = std::string(kProductName),
                   .version = std::string(kVersion),
                   .identifier = "io.tamvo.desktop.tessolin"},
      .build = {.frontend_dist = "../dist-stub", .dev_url = std::nullopt},
      .app = {.windows = {},
              .content_security_policy = std::nullopt,
              .global_script_interface = true},
      .bundle =
          {
              .icon_paths = {icon_path("32x32.png"), icon_path("128x128.png"),
                             icon_path("128x128@2x.png"), icon_path("icon.png"),
                             icon_path("icon.ico")},
              .rpm_release = "1",
              .macos_minimum_system_version = "10.13",
              .dmg_window = {.width = 660, .height = 400},
              .dmg_app_position = {.x = 180, .y = 170},
              .dmg_applications_folder_position = {.x = 480, .y = 170},
              .ios_minimum_system_version = "14.0",
              .android_min_sdk_version = 24,
          },
  };
}

// "Tamvo-tessolin" -> "tamvo_tessolin".
std::string package_identifier(std::string_view name) {
  std::string id;
  for (char c : name) {
    // Plain ASCII ranges keep the result independent of the locale; digits and other characters
    // pass unchanged.
    if (c == '-') {
      id += '_';
    } else if (c >= 'A' && c <= 'Z') {
      id += static_cast<char>(c - 'A' + 'a');
    } else {
      id += c;
    }
  }
  return id;
}

std::expected<shell::PackageInfo, ContextError> package_info() {
  auto version = shell::parse_semantic_version(kVersion);
  if (!version) {
    return std::unexpected(ContextError{fmt::format("version \"{}\" does not parse", kVersion)});
  }
  return shell::PackageInfo{
      .name = std::string(kProductName),
      .version = std::move(*version),
      .authors = "Tamvo",
      .description = "Tamvo desktop standalone — tessolin",
      .package_identifier = package_identifier(kProductName),
  };
}

std::string describe(const BadOriginPattern& error) {
  return fmt::format("origin pattern \"{}\" does not compile", error.text);
}

}  // namespace

std::expected<shell::AppContext, ContextError> build_app_context(shell::EmbeddedAssets assets) {
  shell::AppContext context;
  context.config = configuration();
  context.assets = std::move(assets);
  context.default_window_icon = default_window_icon();

  auto package = package_info();
  if (!package) return std::unexpected(package.error());
  context.package = std::move(*package);

  // Both groups of manifests must be present before the permissions are resolved: the capability
  // names permissions of the application's manifest as well as "core:default".
  context.manifests.emplace(kAppManifestName, build_app_manifest());
  add_core_manifests(context.manifests);

  const Capability capability = app_capability();
  // A reference that names nothing stops the build here, so a misspelt permission is not silently
  // left out of the access table.
  auto commands = resolve_permissions(context.manifests, capability.permissions);
  if (!commands) {
    return std::unexpected(ContextError{
        fmt::format("permission \"{}\" is not in the manifests", commands.error().name)});
  }
  auto table = build_access_table(capability, *commands);
  if (!table) return std::unexpected(ContextError{describe(table.error())});
  context.access = std::move(*table);

  context.page_interface_scripts = {page_interface_script()};
  return context;
}

// Takes the assets by value, so the thread works on its own object and moves it on from there.
std::expected<shell::AppContext, ContextError> build_context_on_thread(
    shell::EmbeddedAssets assets) {
  return build_app_context(std::move(assets));
}

}  // namespace tq::context
