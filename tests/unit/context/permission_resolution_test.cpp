/*
 * Resolves permission references against the shell manifests and checks the allowed and denied
 * command names, then checks what the application's own capability lists. Each resolution test
 * builds its manifests, passes references through the local helper and reads either the two
 * resolved sets or the name carried by the error. The capability's permission list links the two
 * halves: the first test resolves it whole, and the last one checks its length and final entry.
 */
#include <gtest/gtest.h>

#include "context/app_manifest.h"
#include "context/capability.h"
#include "context/core_manifests.h"
#include "expected_access.h"
#include "tq/settings.h"

namespace tq::context {
namespace {

shell::Manifests all_manifests() {
  shell::Manifests manifests;
  manifests.emplace(kAppManifestName, build_app_manifest());
  add_core_manifests(manifests);
  return manifests;
}

// Taking the references by value lets a test pass a braced list; the vector stays alive until the
// resolver has returned.
std::expected<ResolvedCommands, UnresolvedPermission> resolve(const shell::Manifests& manifests,
                                                              std::vector<std::string> references) {
  return resolve_permissions(manifests, references);
}

TEST(PermissionResolution, TheGrantGivesExactlyTheTablesCommands) {
  const shell::Manifests manifests = all_manifests();
  auto resolved = resolve(manifests, app_capability().permissions);
  // The streamed message is evaluated only on failure, so error() is read only when there is one.
  ASSERT_TRUE(resolved) << resolved.error().name;
  EXPECT_EQ(resolved->allowed, testing::expected_allowed_commands());
  EXPECT_EQ(resolved->allowed.size(), 112u);
  EXPECT_TRUE(resolved->denied.empty());
}

TEST(PermissionResolution, CoreDefaultGivesTheNinetyTwoCoreCommands) {
  const shell::Manifests manifests = all_manifests();
  auto resolved = resolve(manifests, {"core:default"});
  ASSERT_TRUE(resolved);
  // The whole capability resolves to 112 commands, so its other twenty references together add 20
  // to these 92.
  EXPECT_EQ(resolved->allowed.size(), 92u);
  for (const std::string& name : resolved->allowed)
    EXPECT_TRUE(name.starts_with("plugin:")) << name;

  // The pairs guard against matching on the action alone: set_title is granted for the tray but
  // not for the window, and a name without its plugin prefix is not in the set.
  const std::pair<std::string_view, bool> cases[] = {
      {"plugin:tray|set_title", true},
      {"plugin:window|set_title", false},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|toggle_maximize", false},
      {"plugin:window|maximize", false},
      {"plugin:window|unmaximize", false},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:webview|set_webview_size", false},
      {"plugin:app|app_hide", false},
      {"plugin:app|default_window_icon", false},
      {"plugin:app|set_dock_visibility", false},
      {"plugin:menu|set_as_windows_menu_for_nsapp", true},
      {"plugin:image|new", true},
      {"set_title", false},
      {"title", false},
  };
  for (auto [name, allowed] : cases) EXPECT_EQ(resolved->allowed.contains(name), allowed) << name;
}

TEST(PermissionResolution, LooksNamesUpWithinTheirOwnManifest) {
  const shell::Manifests manifests = all_manifests();
  // A plain identifier is the application's own; "allow-title" is the window plugin's.
  auto plain = resolve(manifests, {"allow-title"});
  // The error names the reference in full, with the key of the application's manifest put before
  // the plain identifier.
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().name, "__app-acl__:allow-title");

  // The last colon splits this into manifest "core:window" and permission "allow-set-title". It
  // yields a command that core:default leaves out.
  auto qualified = resolve(manifests, {"core:window:allow-set-title"});
  ASSERT_TRUE(qualified);
  EXPECT_EQ(qualified->allowed, (std::set<std::string, std::less<>>{"plugin:window|set_title"}));

  // A deny permission resolves successfully but fills only the denied set; the hyphens of the
  // identifier become underscores in the command.
  auto denying = resolve(manifests, {"deny-tamvo-open-window"});
  ASSERT_TRUE(denying);
  EXPECT_TRUE(denying->allowed.empty());
  EXPECT_EQ(denying->denied, (std::set<std::string, std::less<>>{"tamvo_open_window"}));

  // The application's manifest has no default set: naming it alone grants nothing.
  for (std::string reference :
       {"__app-acl__:default", "allow-tamvo_open_window", "core:window:default:x",
        "core:nowhere:default", "tamvo-open-window"}) {
    // The other references fail for an underscore spelling, an extra segment, an unknown manifest
    // and a missing allow or deny prefix.
    EXPECT_FALSE(resolve(manifests, {reference})) << reference;
  }
}

TEST(PermissionResolution, RefusesASetThatNamesItself) {
  shell::Manifests manifests;
  // The only member of this set is the set itself, so following members without noticing the
  // repeat would never end.
  manifests["loop"].default_set =
      shell::PermissionSet{.identifier = "default", .description = "", .permissions = {"default"}};
  auto resolved = resolve(manifests, {"loop:default"});
  ASSERT_FALSE(resolved);
  EXPECT_EQ(resolved.error().name, "loop:default");
}

TEST(Capability, NamesTheWindowsAndOriginsOfTheSettings) {
  const Capability capability = app_capability();
  EXPECT_EQ(capability.windows, (std::vector<std::string>{"main", "tamvo-battle-*", "private-*"}));
  EXPECT_TRUE(capability.local);
  // Vectors compare in order, so moving an origin in the capability fails here even if the same
  // three remain.
  EXPECT_EQ(capability.origins,
            (std::vector<std::string>{settings::kPlatformOrigin, settings::kSiblingOrigin,
                                      std::string("https://*.") + settings::kPlatformDomain}));
  EXPECT_EQ(capability.permissions.size(), 21u);
  EXPECT_EQ(capability.permissions.back(), "core:default");
}

}  // namespace
}  // namespace tq::context
