/*
 * Checks the permission manifests from which access is resolved: one for the application's own
 * commands and ten for the shell's core. Each command yields a pair of permissions, one allowing
 * and one denying it, whose names are derived from the command name. The tests build the manifests
 * afresh and compare them with names and counts written out by hand, so a command added or removed
 * on purpose needs the numbers here changed too.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "context/app_commands.h"
#include "context/app_manifest.h"
#include "context/command_permissions.h"
#include "context/core_manifests.h"

namespace tq::context {
namespace {

// The application manifest goes in first and the core ones are added to the same map, giving the
// eleven entries counted below.
shell::Manifests all_manifests() {
  shell::Manifests manifests;
  manifests.emplace(kAppManifestName, build_app_manifest());
  add_core_manifests(manifests);
  return manifests;
}

// Throws with the missing name, so a failure says which manifest was not there. The result refers
// into the map and is valid only as long as the map lives.
const shell::Manifest& manifest_named(const shell::Manifests& manifests, std::string_view name) {
  auto it = manifests.find(name);
  if (it == manifests.end()) throw std::out_of_range(std::string(name));
  return it->second;
}

TEST(AppManifest, HoldsOneAllowAndOneDenyPermissionPerCommand) {
  const shell::Manifest manifest = build_app_manifest();
  EXPECT_FALSE(manifest.default_set);
  EXPECT_TRUE(manifest.permission_sets.empty());
  EXPECT_FALSE(manifest.global_scope_schema);
  // Twenty commands with two permissions each. Together with the loop below, which finds all forty
  // by name, this rules out extra ones.
  ASSERT_EQ(manifest.permissions.size(), 40u);

  // Identifiers as the application's permission table writes them.
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"qeno_devtools", "allow-qeno-devtools"},
      {"qeno_private_window", "allow-qeno-private-window"},
      {"qeno_set_options", "allow-qeno-set-options"},
      {"tamvo_app_ready", "allow-tamvo-app-ready"},
      {"tamvo_gate_open", "allow-tamvo-gate-open"},
      {"tamvo_gate_show", "allow-tamvo-gate-show"},
      {"tamvo_open_app_window", "allow-tamvo-open-app-window"},
      {"tamvo_open_window", "allow-tamvo-open-window"},
      {"tamvo_signin_forget", "allow-tamvo-signin-forget"},
      {"tamvo_signin_forget_here", "allow-tamvo-signin-forget-here"},
      {"tamvo_signin_mint", "allow-tamvo-signin-mint"},
      {"tamvo_signin_share", "allow-tamvo-signin-share"},
      {"tamvo_signin_state", "allow-tamvo-signin-state"},
      {"tamvo_update_begin", "allow-tamvo-update-begin"},
      {"tamvo_update_chunk", "allow-tamvo-update-chunk"},
      {"tamvo_update_install", "allow-tamvo-update-install"},
      {"tamvo_window_ctl", "allow-tamvo-window-ctl"},
      {"tts_available", "allow-tts-available"},
      {"tts_speak", "allow-tts-speak"},
      {"tts_stop", "allow-tts-stop"},
  };
  for (auto [command, allow] : expected) {
    SCOPED_TRACE(command);
    // Dropping the six characters of "allow-" leaves the common part: "allow-tts-stop" becomes
    // "tts-stop" and then "deny-tts-stop".
    std::string deny = "deny-" + std::string(allow.substr(6));
    auto allowing = manifest.permissions.find(allow);
    auto denying = manifest.permissions.find(deny);
    // Both must be found before the iterators are used, so a missing permission ends the test
    // here.
    ASSERT_NE(allowing, manifest.permissions.end());
    ASSERT_NE(denying, manifest.permissions.end());
    EXPECT_EQ(allowing->second.identifier, allow);
    // A permission names its one command on one side only; the other list has to be empty, or
    // allowing and denying would overlap.
    EXPECT_EQ(allowing->second.commands_allowed, std::vector<std::string>{std::string(command)});
    EXPECT_TRUE(allowing->second.commands_denied.empty());
    EXPECT_EQ(denying->second.identifier, deny);
    EXPECT_EQ(denying->second.commands_denied, std::vector<std::string>{std::string(command)});
    EXPECT_TRUE(denying->second.commands_allowed.empty());
  }
  // Byte order: the twenty allow- identifiers, then the twenty deny- ones.
  auto it = manifest.permissions.begin();
  // This also requires the table above to be in byte order, with signin-forget before the longer
  // signin-forget-here.
  for (std::size_t i = 0; i < 20; ++i, ++it) EXPECT_EQ(it->first, expected[i].second);
  for (auto permission : manifest.permissions) {
    // These fields are optional, and a single one that is set makes the whole condition true and
    // fails the check.
    EXPECT_FALSE(permission.second.description || permission.second.scope_allow ||
                 permission.second.scope_deny || permission.second.platforms ||
                 permission.second.version)
        << permission.first;
  }
}

// One command name is the beginning of another here, so a lookup by prefix could hand out the
// wrong permission.
TEST(AppManifest, LooksIdentifiersUpExactly) {
  const shell::Manifest manifest = build_app_manifest();
  const auto& forget = manifest.permissions.at("allow-tamvo-signin-forget");
  const auto& forget_here = manifest.permissions.at("allow-tamvo-signin-forget-here");
  EXPECT_EQ(forget.commands_allowed, std::vector<std::string>{"tamvo_signin_forget"});
  EXPECT_EQ(forget_here.commands_allowed, std::vector<std::string>{"tamvo_signin_forget_here"});

  // Each name is close to a real one: underscores kept, prefix missing, only the prefix, or a
  // capital letter. None may be found.
  for (std::string_view name : {"allow-tamvo_open_window", "tamvo-open-window", "tamvo_open_window",
                                "open-window", "allow-", "Allow-tamvo-open-window", ""}) {
    EXPECT_FALSE(manifest.permissions.contains(name)) << name;
  }
}

TEST(PermissionNames, HyphenateEveryUnderscore) {
  EXPECT_EQ(allow_permission_name("set_as_windows_menu_for_nsapp"),
            "allow-set-as-windows-menu-for-nsapp");
  EXPECT_EQ(deny_permission_name("set_as_windows_menu_for_nsapp"),
            "deny-set-as-windows-menu-for-nsapp");
  // A name without underscores only gains the prefix.
  EXPECT_EQ(allow_permission_name("new"), "allow-new");
}

TEST(CoreManifests, HaveTheShellsPluginsWithTheirCounts) {
  const shell::Manifests manifests = all_manifests();
  ASSERT_EQ(manifests.size(), 11u);

  struct Expected {
    std::string_view manifest;
    // Counts commands, not permissions; the manifest holds twice as many.
    std::size_t commands;
    // How many of the commands the default set allows. It is smaller than the command count where
    // a plugin keeps some commands out of its defaults, as with 8 of 15 for core:app.
    std::size_t defaults;
  };
  const Expected plugins[] = {
      {"core:app", 15, 8},   {"core:event", 4, 4},    {"core:image", 5, 5},
      {"core:menu", 22, 22}, {"core:path", 8, 8},     {"core:resources", 1, 1},
      {"core:tray", 12, 12}, {"core:webview", 18, 4}, {"core:window", 78, 28},
  };
  std::size_t permissions = 0;
  for (const Expected& plugin : plugins) {
    SCOPED_TRACE(plugin.manifest);
    const shell::Manifest& manifest = manifest_named(manifests, plugin.manifest);
    EXPECT_EQ(manifest.permissions.size(), 2 * plugin.commands);
    permissions += manifest.permissions.size();
    // Ends the test when the default set is missing, since the lines below read through it.
    ASSERT_TRUE(manifest.default_set);
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->permissions.size(), plugin.defaults);
    EXPECT_TRUE(manifest.permission_sets.empty());
    // Defaults name allow- permissions of their own manifest only.
    for (const std::string& member : manifest.default_set->permissions) {
      EXPECT_TRUE(member.starts_with("allow-")) << member;
      // A default naming a permission that its manifest lacks could not be resolved to a command.
      EXPECT_TRUE(manifest.permissions.contains(member)) << member;
    }
    for (const auto& [identifier, permission] : manifest.permissions) {
      // A sum of one means that the permission either allows or denies a single command, and does
      // not do both or neither.
      EXPECT_EQ(permission.commands_allowed.size() + permission.commands_denied.size(), 1u)
          << identifier;
    }
  }
  // The plugins have 163 commands in all, and two permissions for each make 326.
  EXPECT_EQ(permissions, 326u);

  // The core manifest defines no permissions itself. Its default set only refers to the default
  // sets of the nine plugins.
  const shell::Manifest& core = manifests.at("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.permission_sets.empty());
  ASSERT_TRUE(core.default_set);
  // Compared as a list, so the order counts as well, and it is not alphabetical.
  EXPECT_EQ(core.default_set->permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
}

// An identifier is unique only within its manifest. Whoever looks up allow-new has to say which
// manifest is meant, or image, menu and tray would be confused.
TEST(CoreManifests, RepeatIdentifiersAcrossManifests) {
  const shell::Manifests manifests = all_manifests();
  const std::pair<std::string_view, std::vector<std::string_view>> shared[] = {
      {"allow-new", {"core:image", "core:menu", "core:tray"}},
      {"allow-set-icon", {"core:menu", "core:tray", "core:window"}},
      {"allow-close", {"core:resources", "core:window"}},
      {"allow-is-enabled", {"core:menu", "core:window"}},
      {"allow-set-enabled", {"core:menu", "core:window"}},
      {"allow-set-title", {"core:tray", "core:window"}},
  };
  for (const auto& [identifier, holders] : shared) {
    for (std::string_view holder : holders) {
      EXPECT_TRUE(manifest_named(manifests, holder).permissions.contains(identifier))
          << holder << " " << identifier;
    }
  }
  // The shell's own version command sorts between these two.
  const auto& app = manifests.at("core:app").permissions;
  EXPECT_LT("supports_multiple_windows", kShellVersionCommand);
  EXPECT_LT(kShellVersionCommand, "version");
  // The command is also present as a permission, under the name derived from it in the usual way.
  EXPECT_TRUE(app.contains(allow_permission_name(kShellVersionCommand)));
}

}  // namespace
}  // namespace tq::context
