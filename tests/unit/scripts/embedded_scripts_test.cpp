/*
 * Compares the embedded script and page with the built files, and checks the host name written
 * into the bridge script.
 */
#include "scripts/embedded_scripts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tq/settings.h"

namespace tq::app {
namespace {

std::string read_file(const char* path) {
  // Binary mode keeps line endings as stored, which a byte comparison needs. A file that cannot be
  // opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The embedded bytes are the files the script tests run against.
TEST(EmbeddedScriptsTest, EmbeddedTextsEqualTheBuiltFiles) {
  EXPECT_EQ(BRIDGE_SCRIPT, read_file(TQ_BUILT_BRIDGE_JS));
  EXPECT_EQ(OFFLINE_PAGE_TEMPLATE, read_file(TQ_BUILT_OFFLINE_PAGE_HTML));
}

TEST(EmbeddedScriptsTest, BridgeCarriesThePlatformHost) {
  std::string host(tq::settings::kPlatformOrigin);
  // Cuts the origin down to its bare host: the scheme goes first, then a port or path if there is
  // one.
  host = host.substr(host.find("://") + 3);
  host = host.substr(0, host.find_first_of(":/"));
  EXPECT_NE(BRIDGE_SCRIPT.find("var PLATFORM_HOST = \"" + host + "\";"), std::string::npos);
  EXPECT_EQ(BRIDGE_SCRIPT.find('@'), std::string::npos);
}

}  // namespace
}  // namespace tq::app
