// The credential entry that holds the shared record. Its names and its byte
// form (the record's JSON as UTF-16LE, at most 2,560 bytes) are the same on
// every system, so the maker's other shells find and read it.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "shared-signin/src/shared_record.h"

namespace tq::signin {

struct VaultTarget {
  std::string service;
  std::string user;
};

// {"ir.tamvo.desktop.signin", "shared"}
VaultTarget vault_target();

inline constexpr std::size_t kMaxEntryBytes = 2560;

// Errors are display texts that no caller shows: each turns a failure into
// its own outcome word.
using StoreError = std::string;

// The stored record; nullopt when there is no entry or its text is not a
// valid record; an error when the store fails or the bytes are not UTF-16.
std::expected<std::optional<SharedRecord>, StoreError> read_record(const VaultTarget& vault);

// Replaces the entry's content with `text`. A text whose UTF-16 form is over
// 2,560 bytes is refused before anything is written.
std::expected<void, StoreError> store_record(const VaultTarget& vault, const std::string& text);

// Removes the entry; a missing entry counts as success.
std::expected<void, StoreError> delete_record(const VaultTarget& vault);

}  // namespace tq::signin
