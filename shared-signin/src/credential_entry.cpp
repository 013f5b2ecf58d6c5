#include "shared-signin/src/credential_entry.h"

#include "platform/text/utf.h"
#include "platform/vault/vault.h"

namespace tq::signin {
namespace {

vault::Entry entry_of(const VaultTarget& target) { return {target.service, target.user}; }

}  // namespace

VaultTarget vault_target() { return {"ir.tamvo.desktop.signin", "shared"}; }

std::expected<std::optional<SharedRecord>, StoreError> read_record(const VaultTarget& target) {
  auto bytes = vault::read(entry_of(target));
  if (!bytes) return std::unexpected(bytes.error().text);
  if (!*bytes) return std::optional<SharedRecord>{};
  auto text = text::utf16le_to_utf8(**bytes);
  if (!text) return std::unexpected(StoreError("the entry is not UTF-16 text"));
  return parse_shared_record(*text);
}

std::expected<void, StoreError> store_record(const VaultTarget& target, const std::string& text) {
  auto bytes = text::utf8_to_utf16le(text);
  if (!bytes) return std::unexpected(StoreError("the record text is not UTF-8"));
  if (bytes->size() > kMaxEntryBytes) {
    return std::unexpected(StoreError("the record is larger than a credential entry holds"));
  }
  auto written = vault::write(entry_of(target), *bytes);
  if (!written) return std::unexpected(written.error().text);
  return {};
}

std::expected<void, StoreError> delete_record(const VaultTarget& target) {
  auto removed = vault::remove(entry_of(target));
  if (!removed) return std::unexpected(removed.error().text);
  return {};
}

}  // namespace tq::signin
