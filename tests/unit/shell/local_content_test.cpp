/*
 * Checks how compressed embedded assets are found, decoded and typed, and which addresses count as
 * local. The assets are compressed here with the real Brotli encoder, so the loader must restore
 * the exact page text.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include "platform/shell/local_content.h"

namespace tq::shell {
namespace {

std::vector<std::uint8_t> compress(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  // The size goes in as the buffer's capacity and comes back as the length written, which the
  // resize below trims to.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                    text.size(), reinterpret_cast<const std::uint8_t*>(text.data()),
                                    &size, out.data()));
  out.resize(size);
  return out;
}

TEST(LocalContentTest, AssetsAreDecodedAndLookedUpByExactKey) {
  // The repeated filler shrinks to far fewer bytes than the page, so the decoded length cannot be
  // judged from the stored one.
  std::string page = "<!doctype html><title>stub</title>" + std::string(5000, 'x');
  auto compressed = compress(page);
  std::vector<std::uint8_t> broken = {1, 2, 3};
  EmbeddedAssets assets({{"/index.html", {compressed, ""}},
                         {"/app.js", {compressed, "text/javascript; charset=utf-8"}},
                         {"/broken.html", {broken, ""}}});

  // Query and fragment are dropped before the lookup, so this finds the "/index.html" key.
  auto index = load_local_resource(assets, "/index.html?x=1#top");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->bytes, page);
  EXPECT_EQ(index->content_type, "text/html");
  EXPECT_EQ(load_local_resource(assets, "/app.js")->content_type, "text/javascript; charset=utf-8");
  // Keys are case-sensitive. The next asset exists but its bytes do not decode, which gives no
  // resource, just like a missing key.
  EXPECT_FALSE(load_local_resource(assets, "/INDEX.html"));
  EXPECT_FALSE(load_local_resource(assets, "/broken.html"));
  EXPECT_FALSE(load_local_resource(assets, "/missing.html"));
}

TEST(LocalContentTest, LocalAddresses) {
  EXPECT_EQ(local_page_url("index.html"), "tq://localhost/index.html");
  EXPECT_EQ(local_page_url("/index.html"), "tq://localhost/index.html");
  EXPECT_TRUE(is_local_url("tq://localhost/index.html"));
  // The slash after the host is required, which rules out a longer host with the same beginning
  // and also the bare host.
  EXPECT_FALSE(is_local_url("tq://localhost.evil/index.html"));
  EXPECT_FALSE(is_local_url("tq://localhost"));
  EXPECT_FALSE(is_local_url("https://localhost/index.html"));
}

}  // namespace
}  // namespace tq::shell
