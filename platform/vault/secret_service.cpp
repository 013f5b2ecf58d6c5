// The vault on the Secret Service, through libsecret's blocking calls. Each
// operation opens its own service connection (a fresh session with the
// daemon), so a daemon that restarted or a call that was cancelled half-way
// leaves nothing stale behind for the next operation.

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <memory>

#include "platform/vault/call_deadline.h"
#include "platform/vault/vault.h"

namespace tq::vault {
namespace {

// Searches leave out the xdg:schema attribute (SECRET_SCHEMA_DONT_MATCH_NAME),
// so items that other tools stored with the same three attributes are found.
const SecretSchema kEntrySchema = {
    .name = "org.freedesktop.Secret.Generic",
    .flags = SECRET_SCHEMA_DONT_MATCH_NAME,
    .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                   {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                   {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                   {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    .reserved = 0,
    .reserved1 = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .reserved4 = nullptr,
    .reserved5 = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};

// Stored beside the secret as its declared type; read returns the bytes without looking at it.
constexpr const char* kContentType = "application/octet-stream";

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Frees the list nodes and drops the reference held on each item. An empty GList is a null
// pointer, for which unique_ptr skips the deleter, so a search without hits needs no special case.
struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

Error failed(std::string text) { return {Error::Kind::Failed, std::move(text)}; }

// One operation: its entry's attributes, its deadline and its service.
class Operation {
 public:
  // The deadline starts running here and covers the whole operation: connecting, searching,
  // creating and deleting all draw on the one limit. The entry must outlive this object, because
  // the attribute table points into its strings.
  Operation(const Entry& entry, const Options& options)
      : target_(entry.user + "." + entry.service),
        attributes_(g_hash_table_new(g_str_hash, g_str_equal)),
        deadline_limit_(options.deadline),
        deadline_(options.deadline) {
    insert("service", entry.service);
    insert("username", entry.user);
    // For user "bob" and service "mail" the target is "bob.mail". The joined text alone can be
    // ambiguous: "a.b" with "c" and "a" with "b.c" both give "a.b.c". The separate service and
    // username attributes keep such entries apart.
    insert("target", target_);
    // A constructor cannot return an error, so the result is kept and connect reports it before
    // any bus traffic.
    names_valid_ = valid_name(entry.service) && valid_name(entry.user);
  }

  const std::string& label() const { return target_; }
  GHashTable* attributes() const { return attributes_.get(); }
  GCancellable* cancellable() const { return deadline_.cancellable(); }

  // Connects to the session bus and opens a session with the Secret Service.
  std::expected<SecretService*, Error> connect() {
    if (!names_valid_) return std::unexpected(failed("entry names must be non-empty UTF-8"));
    GError* raw = nullptr;
    // Asked for on its own so that "no bus" is told apart from other failures.
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable(), &raw));
    if (!bus) {
      GErrorPtr error(raw);
      // Tested before the error itself, because a cancelled call would otherwise be reported as a
      // missing service.
      if (deadline_.passed()) return std::unexpected(timed_out());
      return std::unexpected(Error{Error::Kind::NoService, error->message});
    }
    // The raw pointer is still null here, as GLib requires of an error argument: a failed bus call
    // has already returned.
    service_.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                            SECRET_SERVICE_OPEN_SESSION, cancellable(), &raw));
    if (!service_) return std::unexpected(error_from(raw));
    return service_.get();
  }

  // Every item that carries the entry's three attributes, locked or not.
  std::expected<ItemList, Error> search(SecretSearchFlags extra) {
    GError* raw = nullptr;
    // SECRET_SEARCH_ALL is needed to get more than the first match. No unlock flag is passed, so
    // locked items come back locked and callers have to test each one.
    ItemList items(secret_service_search_sync(service_.get(), &kEntrySchema, attributes(),
                                              static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | extra),
                                              cancellable(), &raw));
    // Only the error tells failure from an empty result, since both give a null list.
    if (raw != nullptr) return std::unexpected(error_from(raw));
    return items;
  }

  // The default keyring, which must exist and be unlocked: without it an
  // empty search says nothing about the entry.
  std::expected<GObjectPtr<SecretCollection>, Error> unlocked_default_collection() {
    GError* raw = nullptr;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable(), &raw));
    if (raw != nullptr) return std::unexpected(error_from(raw));
    // A missing alias yields null without an error, so it needs a check of its own.
    if (!collection) return std::unexpected(failed("the Secret Service has no default keyring"));
    if (secret_collection_get_locked(collection.get())) {
      return std::unexpected(Error{Error::Kind::Locked, "the default keyring is locked"});
    }
    return collection;
  }

  // Takes ownership of raw, which must not be null; callers that can fail without a GError test
  // for that first. The deadline goes first because cancellation can surface as an error in any of
  // the blocking calls.
  Error error_from(GError* raw) const {
    GErrorPtr error(raw);
    if (deadline_.passed()) return timed_out();
    if (error->domain == G_DBUS_ERROR && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
      return {Error::Kind::NoService, error->message};
    }
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
      return {Error::Kind::Locked, error->message};
    }
    return failed(error->message);
  }

 private:
  // The table is created without free functions and copies nothing, so the casts are harmless only
  // while nobody writes through them and the strings stay alive and unchanged.
  void insert(const char* name, const std::string& value) {
    g_hash_table_insert(attributes_.get(), const_cast<char*>(name),
                        const_cast<char*>(value.c_str()));
  }

  static bool valid_name(const std::string& name) {
    // The length-taking check also rejects embedded NUL bytes, which would otherwise cut the value
    // short where it is passed on as a C string.
    return !name.empty() &&
           g_utf8_validate_len(name.data(), static_cast<gsize>(name.size()), nullptr);
  }

  Error timed_out() const {
    return {Error::Kind::TimedOut, fmt::format("the Secret Service did not answer within {} ms",
                                               deadline_limit_.count())};
  }

  // Declared before the table that points into it, so it is destroyed after it.
  std::string target_;
  std::unique_ptr<GHashTable, HashTableUnref> attributes_;
  bool names_valid_ = false;
  std::chrono::milliseconds deadline_limit_;
  // Not copyable or movable, which makes the operation so too; the table's pointer into target_
  // therefore cannot be left dangling by a move.
  CallDeadline deadline_;
  GObjectPtr<SecretService> service_;
};

SecretItem* as_item(GList* node) { return SECRET_ITEM(node->data); }

}  // namespace

// Returns nullopt only when the search found nothing and the default keyring is unlocked.
std::expected<std::optional<std::vector<std::uint8_t>>, Error> read(const Entry& entry,
                                                                   const Options& options) {
  Operation op(entry, options);
  if (auto connected = op.connect(); !connected) return std::unexpected(connected.error());
  auto items = op.search(SECRET_SEARCH_LOAD_SECRETS);
  if (!items) return std::unexpected(items.error());

  SecretItem* newest = nullptr;
  bool any_locked = false;
  for (GList* node = items->get(); node != nullptr; node = node->next) {
    SecretItem* item = as_item(node);
    if (secret_item_get_locked(item)) {
      any_locked = true;
    } else if (newest == nullptr ||
               secret_item_get_modified(item) > secret_item_get_modified(newest)) {
      newest = item;
    }
  }
  if (newest == nullptr) {
    if (any_locked) return std::unexpected(Error{Error::Kind::Locked, "the entry is locked"});
    if (auto keyring = op.unlocked_default_collection(); !keyring) {
      return std::unexpected(keyring.error());
    }
    return std::nullopt;
  }

  SecretValuePtr value(secret_item_get_secret(newest));
  if (!value) return std::unexpected(failed("the Secret Service sent no secret for the entry"));
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
  // Copied by length, so zero bytes inside the secret survive; the source buffer belongs to value
  // and goes away with it.
  return std::vector<std::uint8_t>(bytes, bytes + length);
}

std::expected<void, Error> write(const Entry& entry, std::span<const std::uint8_t> bytes,
                                 const Options& options) {
  Operation op(entry, options);
  if (auto connected = op.connect(); !connected) return std::unexpected(connected.error());
  // Checked first: creating an item in a locked keyring makes the daemon ask
  // the user to unlock it.
  auto keyring = op.unlocked_default_collection();
  if (!keyring) return std::unexpected(keyring.error());

  // An empty span may have a null data pointer, hence the literal. The explicit length matters, as
  // a negative one would make libsecret look for a terminating NUL.
  SecretValuePtr value(secret_value_new(
      bytes.empty() ? "" : reinterpret_cast<const gchar*>(bytes.data()),
      static_cast<gssize>(bytes.size()), kContentType));
  GError* raw = nullptr;
  GObjectPtr<SecretItem> item(secret_item_create_sync(
      keyring->get(), &kEntrySchema, op.attributes(), op.label().c_str(), value.get(),
      SECRET_ITEM_CREATE_REPLACE, op.cancellable(), &raw));
  if (!item) {
    if (raw == nullptr) return std::unexpected(failed("the Secret Service refused the entry"));
    return std::unexpected(op.error_from(raw));
  }
  // The daemon replaces only items with exactly the same attributes; a copy
  // that another tool stored without our schema attribute stays behind and is
  // removed here, once the new bytes are safely in.
  auto items = op.search(SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(items.error());
  const char* own_path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get()));
  for (GList* node = items->get(); node != nullptr; node = node->next) {
    SecretItem* other = as_item(node);
    // Items are told apart by D-Bus object path, because the search returns separate proxy
    // objects. Locked copies are left in place and do not make the write fail.
    if (secret_item_get_locked(other) ||
        g_strcmp0(g_dbus_proxy_get_object_path(G_DBUS_PROXY(other)), own_path) == 0) {
      continue;
    }
    if (!secret_item_delete_sync(other, op.cancellable(), &raw)) {
      if (raw == nullptr) return std::unexpected(failed("the Secret Service kept an old copy"));
      return std::unexpected(op.error_from(raw));
    }
  }
  return {};
}

// Unlocked copies are deleted even when a locked one exists, and Locked is reported afterwards.
// The first failed deletion ends the loop, leaving later copies in place.
std::expected<void, Error> remove(const Entry& entry, const Options& options) {
  Operation op(entry, options);
  if (auto connected = op.connect(); !connected) return std::unexpected(connected.error());
  auto items = op.search(SECRET_SEARCH_NONE);
  if (!items) return std::unexpected(items.error());

  bool any_locked = false;
  for (GList* node = items->get(); node != nullptr; node = node->next) {
    SecretItem* item = as_item(node);
    if (secret_item_get_locked(item)) {
      any_locked = true;
      continue;
    }
    GError* raw = nullptr;
    if (!secret_item_delete_sync(item, op.cancellable(), &raw)) {
      if (raw == nullptr) return std::unexpected(failed("the Secret Service kept the entry"));
      return std::unexpected(op.error_from(raw));
    }
  }
  if (any_locked) {
    return std::unexpected(Error{Error::Kind::Locked, "a locked copy of the entry remains"});
  }
  // The list keeps its nodes after the deletions, so this is true only if the search found
  // nothing. Removing an absent entry then succeeds, provided the default keyring is unlocked.
  if (items->get() == nullptr) {
    if (auto keyring = op.unlocked_default_collection(); !keyring) {
      return std::unexpected(keyring.error());
    }
  }
  return {};
}

}  // namespace tq::vault
