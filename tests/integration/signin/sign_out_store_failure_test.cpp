// sign_out_everywhere when the credential store cannot be read: a locked
// keyring, or no Secret Service on the bus (one process per mode).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shared-signin/src/net/sign_out.h"
#include "tests/integration/http/https_test_server.h"
#include "tests/support/temp_folder.h"

namespace tq::signin {
namespace {

TEST(SignOutStoreFailureTest, IsNoVaultWithoutARequestAndLeavesTheStamp) {
  testing::HttpsTestServer server;
  server.post("/api/auth/logout", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("{}", "application/json");
  });
  server.start();
  testing::TempFolder folder;
  const auto dir = folder / "signin";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "signed-out-at") << "77\n";

  SigninContext ctx = signin_context(dir, server.overrides());
  const auto result = sign_out_everywhere(ctx);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), SigninError::no_vault());
  EXPECT_EQ(server.arrivals(), 0u);
  std::ostringstream stamp;
  stamp << std::ifstream(dir / "signed-out-at").rdbuf();
  EXPECT_EQ(stamp.str(), "77\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "device.lock")) << "the lock was not released";
}

}  // namespace
}  // namespace tq::signin
