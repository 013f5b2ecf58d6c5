// The vault against a real gnome-keyring on a private bus (tools/keyring-session;
// every test case gets a fresh one).

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vault/vault.h"
#include "tests/support/child_process.h"

namespace tq::vault {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Drives the vault's read, write and remove, and checks the result from outside through libsecret
// (Keyring) and the secret-tool program. All sides must address an item by the same service,
// username and target attributes, or they would not see each other's work. The exact item counts
// rely on each test starting with no item for this entry. FrozenDaemon stops the keyring for one
// scope to force timeouts, and the stored entry is compared again once it has resumed.
const Entry kEntry{"ir.tamvo.desktop.signin", "shared"};
// User, dot, service: the same form that attributes_for() builds. If the two differed, secret-tool
// and Keyring would look for different items.
const std::string kTarget = "shared.ir.tamvo.desktop.signin";

// Adds a zero high byte to each character, which is right for ASCII only: "x" becomes 78 00. The
// result is full of zero bytes, so its length must always travel with it.
Bytes utf16le(std::string_view ascii) {
  Bytes out;
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

const Bytes kRecord = utf16le(
    R"({"v":1,"user_id":"u-1","refresh_token":"abcdefghijklmnop","updated_at":1700000000000})");

// Direct libsecret access, for planting and counting items the way another
// program would see them.
class Keyring {
 public:
  Keyring() {
    GError* error = nullptr;
    service_ = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    // A constructor cannot use the fatal ASSERT macros, which return from the function, so
    // failures are only recorded here.
    if (error != nullptr) ADD_FAILURE() << error->message;
    // Also sets the pointer back to null, which GLib requires before it is passed to the next
    // call. Without an error this does nothing.
    g_clear_error(&error);
    collection_ = secret_collection_for_alias_sync(service_, SECRET_COLLECTION_DEFAULT,
                                                   SECRET_COLLECTION_NONE, nullptr, &error);
    if (error != nullptr) ADD_FAILURE() << error->message;
    g_clear_error(&error);
  }
  ~Keyring() {
    // This drops references only; the items themselves stay in the keyring.
    for (auto* item : items_) g_object_unref(item);
    if (collection_ != nullptr) g_object_unref(collection_);
    if (service_ != nullptr) g_object_unref(service_);
  }
  // A copy would release the same references a second time.
  Keyring(const Keyring&) = delete;
  Keyring& operator=(const Keyring&) = delete;

  // A further item for (service, user) beside any existing one; returns its index.
  std::size_t add_copy(const Bytes& bytes, const std::string& user = kEntry.user) {
    GHashTable* attributes = attributes_for(user);
    // The length is given explicitly because the bytes may contain zeros, where a C string would
    // end.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(bytes.data()),
                                          static_cast<gssize>(bytes.size()), "text/plain");
    GError* error = nullptr;
    // Without the replace flag libsecret adds a new item even if one with equal attributes exists.
    // That is how the tests get duplicates.
    SecretItem* item =
        secret_item_create_sync(collection_, nullptr, attributes, "copy", value,
                                SECRET_ITEM_CREATE_NONE, nullptr, &error);
    if (error != nullptr) ADD_FAILURE() << error->message;
    g_clear_error(&error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    items_.push_back(item);
    return items_.size() - 1;
  }

  // Items carrying the entry's three attributes, in any collection.
  int count(const std::string& user = kEntry.user) {
    GHashTable* attributes = attributes_for(user);
    GError* error = nullptr;
    // A null service means libsecret's default one. Without SECRET_SEARCH_ALL at most one match
    // would come back and duplicates would go unnoticed. No unlock flag is given, so counting does
    // not ask for a password.
    GList* found =
        secret_service_search_sync(nullptr, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, &error);
    if (error != nullptr) ADD_FAILURE() << error->message;
    g_clear_error(&error);
    const int n = static_cast<int>(g_list_length(found));
    // Frees the list together with the reference it holds on each item.
    g_list_free_full(found, g_object_unref);
    g_hash_table_unref(attributes);
    return n;
  }

  void lock() {
    // The list borrows collection_ without taking a reference, so the plain g_list_free below is
    // the matching release.
    GList* objects = g_list_append(nullptr, collection_);
    GError* error = nullptr;
    secret_service_lock_sync(nullptr, objects, nullptr, nullptr, &error);
    if (error != nullptr) ADD_FAILURE() << error->message;
    g_clear_error(&error);
    g_list_free(objects);
  }

 private:
  static GHashTable* attributes_for(const std::string& user) {
    // The table frees its keys and values with g_free, so every string put in must be a g_strdup
    // copy, even a literal. The caller releases the table. For user "other" the target is
    // "other.ir.tamvo.desktop.signin".
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    g_hash_table_insert(attributes, g_strdup("service"), g_strdup(kEntry.service.c_str()));
    g_hash_table_insert(attributes, g_strdup("username"), g_strdup(user.c_str()));
    g_hash_table_insert(attributes, g_strdup("target"),
                        g_strdup((user + "." + kEntry.service).c_str()));
    return attributes;
  }

  SecretService* service_ = nullptr;
  SecretCollection* collection_ = nullptr;
  // One reference per planted item, held until the destructor. Nothing is erased, so the indexes
  // add_copy() returns stay valid.
  std::vector<SecretItem*> items_;
};

// Unexpected errors are printed; entry bytes never are (they stand for secrets).
std::optional<Bytes> read_ok(const Entry& entry = kEntry) {
  auto result = read(entry);
  // Only an error counts as a failure here. A missing entry also gives nullopt but records
  // nothing, so callers must check for it or compare with the bytes they expect.
  if (!result) {
    ADD_FAILURE() << "read failed: " << result.error().text;
    return std::nullopt;
  }
  return *result;
}

Bytes secret_tool_lookup() {
  auto looked_up = testing::run_program(
      "secret-tool", {"lookup", "service", kEntry.service, "username", kEntry.user, "target", kTarget});
  EXPECT_EQ(looked_up.exit_code, 0);
  // Built from iterators, so zero bytes in the output are kept.
  return Bytes(looked_up.out.begin(), looked_up.out.end());
}

TEST(SecretServiceVault, WrittenBytesReadBackExactlyByUsAndBySecretTool) {
  Bytes all_byte_values;
  for (int b = 0; b < 256; ++b) all_byte_values.push_back(static_cast<std::uint8_t>(b));
  Bytes largest_entry(2560);
  for (std::size_t i = 0; i < largest_entry.size(); ++i) {
    // The pattern runs 3, 10, 17 and so on, wrapping at 256 (index 36 gives 255, index 37 gives
    // 6), so shifted or missing bytes show up.
    largest_entry[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"UTF-16LE record", kRecord},
      {"every byte value", all_byte_values},
      {"2560 bytes", largest_entry},
      {"one NUL byte", Bytes{0}},
      {"empty", Bytes{}},
  };
  // Every case writes the same entry, so each one after the first is a replacement. Going from
  // 2560 bytes to one and then none also shows that nothing of a longer value remains.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto written = write(kEntry, c.bytes);
    ASSERT_TRUE(written.has_value()) << written.error().text;
    auto back = read_ok();
    ASSERT_TRUE(back.has_value()) << "a written entry read as missing";
    // EXPECT_EQ would print both byte vectors on a mismatch; comparing inside EXPECT_TRUE does
    // not.
    EXPECT_TRUE(*back == c.bytes) << "read back " << back->size() << " bytes, wrote "
                                  << c.bytes.size();
    EXPECT_TRUE(secret_tool_lookup() == c.bytes);
  }
  Keyring keyring;
  EXPECT_EQ(keyring.count(), 1) << "each write must replace the entry's item";
}

TEST(SecretServiceVault, MissingEntryIsNoneAndRemovingItSucceeds) {
  Keyring keyring;
  keyring.add_copy(kRecord, "other");  // same service, another user: a different entry

  auto missing = read(kEntry);
  // The outer result says whether the store could be asked, the inner optional whether the entry
  // exists. Absence must be a success with an empty optional.
  ASSERT_TRUE(missing.has_value()) << missing.error().text;
  EXPECT_FALSE(missing->has_value());
  auto removed = remove(kEntry);
  EXPECT_TRUE(removed.has_value()) << removed.error().text;
  EXPECT_EQ(keyring.count("other"), 1);
}

TEST(SecretServiceVault, ReadsAndReplacesAnEntryStoredBySecretTool) {
  testing::ProgramOptions feed;
  // secret-tool takes the secret from standard input, and assigning by iterators keeps its zero
  // bytes.
  feed.input.assign(kRecord.begin(), kRecord.end());
  auto stored = testing::run_program("secret-tool", {"store", "--label=" + kTarget, "service",
                                                     kEntry.service, "username", kEntry.user,
                                                     "target", kTarget},
                                     feed);
  ASSERT_EQ(stored.exit_code, 0);
  auto back = read_ok();
  ASSERT_TRUE(back.has_value()) << "an entry stored by secret-tool was not found";
  EXPECT_TRUE(*back == kRecord);

  const Bytes newer = utf16le(R"({"v":1})");
  ASSERT_TRUE(write(kEntry, newer).has_value());
  Keyring keyring;
  EXPECT_EQ(keyring.count(), 1) << "the write left secret-tool's item beside its own";
  EXPECT_TRUE(read_ok() == newer);
}

// Modification times have whole-second resolution.
void next_second() { std::this_thread::sleep_for(1100ms); }

TEST(SecretServiceVault, OfSeveralItemsReadsTheNewestModified) {
  const Bytes first = utf16le("first");
  const Bytes second = utf16le("second");
  Keyring keyring;
  keyring.add_copy(first);
  // Without the pause both copies could carry the same modification time, and neither would be the
  // newest.
  next_second();
  keyring.add_copy(second);
  ASSERT_EQ(keyring.count(), 2);
  EXPECT_TRUE(read_ok() == second);
}

TEST(SecretServiceVault, RemoveDeletesEveryCopyAndNoOtherEntry) {
  Keyring keyring;
  ASSERT_TRUE(write(kEntry, kRecord).has_value());
  keyring.add_copy(kRecord);
  keyring.add_copy(kRecord);
  keyring.add_copy(kRecord, "other");
  // One item from the vault and two copies. The "other" item differs in username and target, so it
  // is not counted.
  ASSERT_EQ(keyring.count(), 3);

  auto removed = remove(kEntry);
  ASSERT_TRUE(removed.has_value()) << removed.error().text;
  EXPECT_EQ(keyring.count(), 0);
  auto gone = read(kEntry);
  ASSERT_TRUE(gone.has_value()) << gone.error().text;
  EXPECT_FALSE(gone->has_value());
  EXPECT_EQ(keyring.count("other"), 1);
  EXPECT_TRUE(read_ok({kEntry.service, "other"}).has_value());
}

TEST(SecretServiceVault, LockedEntryIsAFailureNotAMissingEntry) {
  // The entry has to be written before the lock, since a write to the locked keyring fails, as
  // checked below.
  ASSERT_TRUE(write(kEntry, kRecord).has_value());
  Keyring keyring;
  keyring.lock();

  // If a lock were reported as an empty result, a caller could not tell a stored secret from one
  // that never existed.
  auto locked_read = read(kEntry);
  ASSERT_FALSE(locked_read.has_value()) << "a locked entry read as present or missing";
  EXPECT_EQ(locked_read.error().kind, Error::Kind::Locked);
  auto locked_write = write(kEntry, utf16le("x"));
  ASSERT_FALSE(locked_write.has_value());
  EXPECT_EQ(locked_write.error().kind, Error::Kind::Locked);
  auto locked_remove = remove(kEntry);
  ASSERT_FALSE(locked_remove.has_value());
  EXPECT_EQ(locked_remove.error().kind, Error::Kind::Locked);
}

// SIGSTOPs the keyring daemon for its lifetime; SIGCONT on every path.
class FrozenDaemon {
 public:
  // The check on pid matters: kill() with 0 would stop the test's own process group, and atoi
  // gives 0 for text that is not a number.
  explicit FrozenDaemon(pid_t pid) : pid_(pid), frozen_(pid > 0 && kill(pid, SIGSTOP) == 0) {}
  ~FrozenDaemon() {
    if (frozen_) kill(pid_, SIGCONT);
  }
  // A copy would resume the daemon as soon as the first of the two was destroyed.
  FrozenDaemon(const FrozenDaemon&) = delete;
  FrozenDaemon& operator=(const FrozenDaemon&) = delete;
  bool frozen() const { return frozen_; }

 private:
  pid_t pid_;
  bool frozen_;
};

TEST(SecretServiceVault, FrozenDaemonFailsWithinTheDeadline) {
  EXPECT_EQ(Options{}.deadline, 5000ms);
  ASSERT_TRUE(write(kEntry, kRecord).has_value());
  const char* pid = std::getenv("TQ_KEYRING_PID");
  ASSERT_NE(pid, nullptr) << "needs tools/keyring-session";

  // With 300 ms the three operations wait about a second in total; with the default they would
  // take 15.
  const Options short_deadline{.deadline = 300ms};
  {
    // The enclosing block ends the freeze before the last read. A failed ASSERT in the loop also
    // runs the destructor, so the daemon does not stay stopped.
    FrozenDaemon frozen(static_cast<pid_t>(std::atoi(pid)));
    ASSERT_TRUE(frozen.frozen());
    const struct {
      const char* name;
      // The vault calls have different result types, so each lambda reduces its own to an optional
      // error, where nullopt means that the call succeeded.
      std::function<std::optional<Error>()> call;
    } operations[] = {
        {"read",
         [&]() -> std::optional<Error> {
           auto r = read(kEntry, short_deadline);
           return r ? std::nullopt : std::optional(r.error());
         }},
        {"write",
         [&]() -> std::optional<Error> {
           auto r = write(kEntry, utf16le("late"), short_deadline);
           return r ? std::nullopt : std::optional(r.error());
         }},
        {"remove",
         [&]() -> std::optional<Error> {
           auto r = remove(kEntry, short_deadline);
           return r ? std::nullopt : std::optional(r.error());
         }},
    };
    for (const auto& op : operations) {
      SCOPED_TRACE(op.name);
      const auto started = std::chrono::steady_clock::now();
      auto error = op.call();
      const auto took = std::chrono::steady_clock::now() - started;
      ASSERT_TRUE(error.has_value()) << "a frozen daemon answered";
      EXPECT_EQ(error->kind, Error::Kind::TimedOut) << error->text;
      // Loose upper bound: the point is "the deadline, not GDBus's 25 s".
      EXPECT_GE(took, 300ms);
      EXPECT_LT(took, 3s);
    }
  }
  // Thawed, the same process reaches the daemon again and finds the entry
  // as it was: the timed-out write and remove never got past connecting.
  EXPECT_TRUE(read_ok() == kRecord);
}

}  // namespace
}  // namespace tq::vault
