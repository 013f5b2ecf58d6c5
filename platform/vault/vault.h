#pragma once
// Credential entries in the system's credential store, addressed by
// (service, user). The store holds opaque bytes; what they mean is the
// caller's business.
//
// Linux backend: the Secret Service (gnome-keyring, KWallet, ...) through
// libsecret. An entry is an item with the attributes
//   service  = Entry::service
//   username = Entry::user
//   target   = user + "." + service
// labelled with the target. Items that other programs wrote with the same
// three attributes are the same entry, whatever their schema or content type.
//
// Every operation blocks until the store answers or the deadline passes, never
// asks the user to unlock anything, and may be called from any thread (it runs
// its own private main context, never the caller's).
//
// A write or remove whose deadline passed may still reach the store later; the
// next read sees whatever the store then holds.

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq::vault {

struct Entry {
  std::string service;
  std::string user;
};

struct Error {
  enum class Kind {
    NoService,  // no session bus, or no Secret Service on it
    Locked,     // the entry or the default keyring is locked
    TimedOut,   // the deadline passed before the store answered
    Failed,     // no default keyring, or any other refusal or failure of the store
  };
  Kind kind;
  std::string text;  // the store's own description; never holds secret bytes
};

struct Options {
  // The whole operation, from connecting to the last answer.
  std::chrono::milliseconds deadline{5000};
};

// The entry's bytes; nullopt when no unlocked item matches and the default
// keyring is unlocked. Of several matching items the most recently modified
// one is read.
std::expected<std::optional<std::vector<std::uint8_t>>, Error> read(const Entry& entry,
                                                                   const Options& options = {});

// Stores the bytes (content type application/octet-stream) into the default
// keyring, replacing the entry's item there.
std::expected<void, Error> write(const Entry& entry, std::span<const std::uint8_t> bytes,
                                 const Options& options = {});

// Removes every unlocked matching item. Finding none is success, unless a
// matching item or the default keyring is locked.
std::expected<void, Error> remove(const Entry& entry, const Options& options = {});

}  // namespace tq::vault
