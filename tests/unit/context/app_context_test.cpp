/*
 * Checks the application context as the shell receives it: configuration, embedded page, icon,
 * package data, permission manifests and the resolved access table. Most tests read one shared
 * context that is built on first use and not changed afterwards. Tests that need other input, such
 * as a different asset table or a broken origin, call the builders themselves. The embedded page
 * is compared with its source file, so the tests must be able to find the source tree.
 */
#include <gtest/gtest.h>

#include <brotli/decode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/access_table.h"
#include "context/context_builder.h"
#include "context/embedded_assets.h"
#include "expected_access.h"
#include "tq/settings.h"

namespace tq::context {
namespace {

// Built once, on the first call, and shared by reference for the rest of the run. A failed build
// throws, so the test that asked fails with the builder's message and the next caller tries again.
const shell::AppContext& built() {
  static const shell::AppContext context = [] {
    auto result = build_context_on_thread(embedded_assets());
    if (!result) throw std::runtime_error(result.error().message);
    return std::move(*result);
  }();
  return context;
}

// Paths are taken from TQ_SOURCE_DIR, or from the working directory when it is not set. A file
// that cannot be opened yields an empty string, not an error, so a wrong directory shows up as a
// failed comparison.
std::string source_file(const std::string& relative) {
  const char* root = std::getenv("TQ_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(root ? root : ".") / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string brotli_decoded(std::span<const std::uint8_t> compressed) {
  std::string out(64 * 1024, '\0');
  // Goes in as the room available and comes back as the number of bytes written. Output beyond 64
  // KiB does not fit and counts as a failure.
  std::size_t size = out.size();
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    // A readable marker that makes the caller's comparison fail with a clear text.
    return "<not brotli>";
  }
  // Cuts off the unused zero bytes, which would otherwise take part in the comparison.
  out.resize(size);
  return out;
}

TEST(AppContext, CarriesTheConfiguration) {
  const shell::Configuration& config = built().config;
  EXPECT_EQ(config.identity.product_name, "Tamvo-tessolin");
  EXPECT_EQ(config.identity.version, "1.0.0");
  EXPECT_EQ(config.identity.identifier, "io.tamvo.desktop.tessolin");
  EXPECT_EQ(config.build.frontend_dist, "../dist-stub");
  EXPECT_FALSE(config.build.dev_url);
  // The shell opens no window by itself; setup builds the main one.
  EXPECT_TRUE(config.app.windows.empty());
  EXPECT_FALSE(config.app.content_security_policy);
  EXPECT_TRUE(config.app.global_script_interface);

  const std::vector<std::string> icons = {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png",
                                          "icon.ico"};
  // Stops the test on a different count, because the loop indexes both lists with the same number.
  ASSERT_EQ(config.bundle.icon_paths.size(), icons.size());
  for (std::size_t i = 0; i < icons.size(); ++i) {
    std::filesystem::path path = config.bundle.icon_paths[i];
    // The paths must be absolute and the files present on the machine running the test, in this
    // exact order.
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), icons[i]);
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
  EXPECT_EQ(config.bundle.rpm_release, "1");
  EXPECT_EQ(config.bundle.macos_minimum_system_version, "10.13");
  EXPECT_EQ(config.bundle.dmg_window.width, 660);
  EXPECT_EQ(config.bundle.dmg_window.height, 400);
  EXPECT_EQ(config.bundle.dmg_app_position.x, 180);
  EXPECT_EQ(config.bundle.dmg_app_position.y, 170);
  EXPECT_EQ(config.bundle.dmg_applications_folder_position.x, 480);
  EXPECT_EQ(config.bundle.dmg_applications_folder_position.y, 170);
  EXPECT_EQ(config.bundle.ios_minimum_system_version, "14.0");
  EXPECT_EQ(config.bundle.android_min_sdk_version, 24);
}

TEST(AppContext, LooksTheStubPageUpByExactKey) {
  const shell::EmbeddedAssets& assets = built().assets;
  EXPECT_EQ(assets.entries().size(), 1u);
  const shell::EmbeddedAsset* page = assets.find("/index.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->content_type, "text/html");
  // Compares the unpacked page with the source, which catches an embedded copy that was not
  // rebuilt after an edit.
  EXPECT_EQ(brotli_decoded(page->brotli), source_file("context/stub/index.html"));
  // Each key is a near miss. The lookup adds no leading slash, folds no case, strips no query and
  // supplies no index page for "/".
  for (std::string_view key : {"index.html", "/index.htm", "/INDEX.html", "/index.html/", "/", "",
                               "//index.html", "/index.html?x"}) {
    EXPECT_EQ(assets.find(key), nullptr) << key;
  }
}

TEST(AppContext, KeepsTheAssetTableItIsGiven) {
  // Static, so the bytes outlive the asset table that refers to them.
  static constexpr std::uint8_t kBytes[] = {1, 2, 3};
  std::map<std::string, shell::EmbeddedAsset, std::less<>> entries;
  entries.emplace("/other.html", shell::EmbeddedAsset{kBytes, "text/html"});
  auto context = build_app_context(shell::EmbeddedAssets(std::move(entries)));
  ASSERT_TRUE(context);
  ASSERT_EQ(context->assets.entries().size(), 1u);
  const shell::EmbeddedAsset* asset = context->assets.find("/other.html");
  ASSERT_NE(asset, nullptr);
  // Compares addresses, not contents: the context must point at the caller's bytes and not at a
  // copy.
  EXPECT_EQ(asset->brotli.data(), kBytes);
  // The product's own page must not be mixed into a table supplied by the caller.
  EXPECT_EQ(context->assets.find("/index.html"), nullptr);
}

TEST(AppContext, CarriesTheDefaultIconWithTransparentCorners) {
  const shell::WindowIcon& icon = built().default_window_icon;
  EXPECT_EQ(icon.width, 16u);
  EXPECT_EQ(icon.height, 16u);
  ASSERT_EQ(icon.rgba.size(), 1024u);
  // Pixels lie row by row, four bytes each with alpha last. For (8, 0) that is (0 * 16 + 8) * 4 +
  // 3 = 35, and 16 * 16 * 4 gives the 1024 bytes checked above.
  auto alpha = [&](std::size_t x, std::size_t y) { return icon.rgba[(y * 16 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {15, 0}, {0, 15}, {15, 15}}) EXPECT_EQ(alpha(x, y), 0);
  EXPECT_EQ(alpha(8, 8), 255);
  // The middle of the top edge is opaque, so the transparency belongs to the corners and not to a
  // whole empty row.
  EXPECT_EQ(alpha(8, 0), 255);
}

TEST(AppContext, CarriesThePackageInformation) {
  const shell::PackageInfo& package = built().package;
  EXPECT_EQ(package.name, built().config.identity.product_name);
  EXPECT_EQ(package.version, (shell::SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(package.authors, "Tamvo");
  EXPECT_EQ(package.description, "Tamvo desktop standalone — tessolin");
  EXPECT_EQ(package.package_identifier, "tamvo_tessolin");
}

TEST(AppContext, CarriesTheManifestsAndTheResolvedTable) {
  const shell::AppContext& context = built();
  std::vector<std::string> names;
  // Names come out in the container's order, where the underscores of __app-acl__ sort before the
  // letters of core.
  for (const auto& [name, manifest] : context.manifests) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu",
                       "core:path", "core:resources", "core:tray", "core:webview", "core:window"}));

  const std::vector<std::string> windows = {"main", "tamvo-battle-*", "private-*"};
  // The order matters: entry 0 of each command is for local pages, and entry i belongs to
  // origins[i - 1].
  const std::vector<std::string> origins = {settings::kPlatformOrigin, settings::kSiblingOrigin,
                                            std::string("https://*.") + settings::kPlatformDomain};
  std::set<std::string, std::less<>> commands;
  std::size_t entries = 0;
  for (const auto& [command, list] : context.access.allowed) {
    SCOPED_TRACE(command);
    commands.insert(command);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].context.is_local());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const shell::AccessEntry& entry = list[i];
      ++entries;
      if (i > 0) {
        ASSERT_NE(entry.context.remote(), nullptr);
        EXPECT_EQ(entry.context.remote()->text, origins[i - 1]);
      }
      std::vector<std::string> texts;
      for (const auto& glob : entry.windows) texts.push_back(glob.text());
      EXPECT_EQ(texts, windows);
      // Access is granted through window labels alone, with no webview patterns and no scope
      // attached.
      EXPECT_TRUE(entry.webviews.empty());
      EXPECT_FALSE(entry.scope_id);
    }
  }
  EXPECT_EQ(commands, testing::expected_allowed_commands());
  // 112 commands with four entries each, one local and three remote.
  EXPECT_EQ(entries, 448u);
  EXPECT_TRUE(context.access.denied.empty());
  EXPECT_TRUE(context.check_app_commands);
}

TEST(AccessTableBuild, StopsAtAnOriginThatDoesNotCompile) {
  Capability capability = app_capability();
  // Placed second, so that the build meets a good origin first and has to stop at this one, naming
  // it in the error.
  capability.origins.insert(capability.origins.begin() + 1, "https://a.example/(");
  ResolvedCommands commands;
  commands.allowed.insert("tts_stop");
  auto table = build_access_table(capability, commands);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().text, "https://a.example/(");
}

TEST(AccessTableBuild, GivesEachCommandOneEntryPerPageKind) {
  Capability capability = app_capability();
  // Without local pages the first of the four entries falls away, leaving the three origins, and
  // entry 0 is then a remote one.
  capability.local = false;
  ResolvedCommands commands;
  commands.allowed = {"a", "b"};
  commands.denied = {"c"};
  auto table = build_access_table(capability, commands);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->allowed.size(), 2u);
  // Denied commands go into a table of their own and do not add to the two allowed ones.
  ASSERT_EQ(table->denied.size(), 1u);
  for (const auto& [name, entries] : table->allowed) {
    ASSERT_EQ(entries.size(), 3u) << name;
    EXPECT_FALSE(entries[0].context.is_local());
  }
}

TEST(AppContext, CarriesOnePageInterfaceScript) {
  ASSERT_EQ(built().page_interface_scripts.size(), 1u);
  EXPECT_FALSE(built().page_interface_scripts[0].empty());
}

}  // namespace
}  // namespace tq::context
