// A store that cannot be used: every operation fails with the right kind and
// never reports a missing entry. Built once per bus mode (TQ_VAULT_BUS_MODE):
//   NoBus          no session bus at all (this process clears its environment)
//   NoService      a private bus without any Secret Service
//   LockedKeyring  gnome-keyring with its login keyring locked

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vault/vault.h"

namespace tq::vault {
namespace {

enum class BusMode { NoBus, NoService, LockedKeyring };
constexpr BusMode kMode = BusMode::TQ_VAULT_BUS_MODE;

const Entry kEntry{"ir.tamvo.desktop.signin", "shared"};

// GLib finds a session bus through DBUS_SESSION_BUS_ADDRESS, then
// $XDG_RUNTIME_DIR/bus, then X11 autolaunch; this closes all three.
class NoBusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/tq-vault-nobus.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtime_dir_ = pattern;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(runtime_dir_); }

 private:
  std::string runtime_dir_;
};

[[maybe_unused]] const auto* const kNoBus =
    kMode == BusMode::NoBus ? ::testing::AddGlobalTestEnvironment(new NoBusEnvironment) : nullptr;

Error::Kind expected_kind() {
  return kMode == BusMode::LockedKeyring ? Error::Kind::Locked : Error::Kind::NoService;
}

TEST(UnavailableStore, EveryOperationFailsWithoutPrompting) {
  const std::vector<std::uint8_t> bytes{'{', 0, '}', 0};

  auto read_result = read(kEntry);
  ASSERT_FALSE(read_result.has_value()) << "a store that cannot be used reported an entry state";
  EXPECT_EQ(read_result.error().kind, expected_kind()) << read_result.error().text;

  auto write_result = write(kEntry, bytes);
  ASSERT_FALSE(write_result.has_value());
  EXPECT_EQ(write_result.error().kind, expected_kind()) << write_result.error().text;

  auto remove_result = remove(kEntry);
  ASSERT_FALSE(remove_result.has_value()) << "remove must not report success it could not check";
  EXPECT_EQ(remove_result.error().kind, expected_kind()) << remove_result.error().text;
}

}  // namespace
}  // namespace tq::vault
