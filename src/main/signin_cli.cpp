#include "src/main/signin_cli.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/net/sign_out.h"
#include "shared-signin/src/net/signin_context.h"
#include "shared-signin/src/signin_directory.h"

namespace tq::app {
namespace {

bool has_argument(std::span<const std::string> args, std::string_view flag) {
  return std::ranges::find(args, flag) != args.end();
}

// The query reads the entry directly instead of building a whole context:
// its HTTPS client would never be used, and making one loads libcurl.
int report_state() {
  const auto record = signin::read_record(signin::vault_target());
  // A store failure reads as signed out: the query never fails.
  const bool signed_in = record.has_value() && record->has_value();
  fmt::print(stdout, "shared sign-in: {}\n", signed_in ? "signed in" : "signed out");
  std::fflush(stdout);
  return 0;
}

int sign_out(signin::SigninContext& context) {
  const auto outcome = signin::sign_out_everywhere(context);
  if (!outcome) {
    fmt::print(stderr, "shared sign-in: sign-out failed ({})\n", outcome.error().word());
    std::fflush(stderr);
    return 2;
  }
  fmt::print(stdout, "shared sign-in: signed out ({})\n",
             *outcome ? "record removed" : "no record");
  std::fflush(stdout);
  return 0;
}

}  // namespace

SigninCliMode signin_cli_mode(std::span<const std::string> args) {
  if (has_argument(args, kSigninStateFlag)) return SigninCliMode::State;
  if (has_argument(args, kSignoutFlag)) return SigninCliMode::Signout;
  return SigninCliMode::None;
}

std::optional<int> run_signin_cli(std::span<const std::string> args) {
  const SigninCliMode mode = signin_cli_mode(args);
  if (mode == SigninCliMode::None) return std::nullopt;
  if (mode == SigninCliMode::State) return report_state();
  signin::SigninContext context = signin::signin_context(signin::signin_dir());
  return sign_out(context);
}

}  // namespace tq::app
