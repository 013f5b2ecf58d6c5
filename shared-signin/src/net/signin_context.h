// What every operation on the shared sign-in takes: the credential entry, the
// sign-in directory, how long to wait for the device lock, and a fresh HTTPS
// client of its own. Build one per operation and drop it afterwards.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>

#include "platform/http/client.h"
#include "platform/http/client_options.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/shared_record.h"

namespace tq::signin {

inline constexpr std::chrono::milliseconds kSigninLockWait{3'000};

struct SigninContext {
  VaultTarget vault;
  std::filesystem::path dir;
  std::chrono::milliseconds lock_wait = kSigninLockWait;
  http::Client client;
};

// {vault_target(), dir, 3 s, signin_http_client()}. Callers pass signin_dir().
// `overrides` redirect and re-trust the client; only in-process tests and the
// demo build hand any in.
SigninContext signin_context(const std::filesystem::path& dir,
                             const http::NetworkOverrides& overrides = {});

// read_record on the context's entry.
inline std::expected<std::optional<SharedRecord>, StoreError> read_record(
    const SigninContext& ctx) {
  return read_record(ctx.vault);
}

}  // namespace tq::signin
