/*
 * Decides whether a package's signature is accepted by running debsig-verify on it.
 * is_signed_by_trusted_party passes only names ending in .deb to debsig_verify_accepts, which
 * turns the exit status into the answer.
 */
#include <algorithm>
#include <string>

#include "platform/os/process.h"
#include "platform/trust/trust.h"

namespace tq::trust {
namespace {

bool ends_with_ignoring_ascii_case(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
  });
}

bool debsig_verify_accepts(const std::filesystem::path& file, const TrustSettings& settings) {
  os::ProcessSpec spec;
  spec.program = settings.debsig_verify;
  // The streams are discarded because the exit status alone carries the answer.
  spec.input = spec.output = spec.error = os::Stream::Discard;
  if (settings.debsig_folders) {
    spec.args = {"--policies-dir", settings.debsig_folders->policies.native(), "--keyrings-dir",
                 settings.debsig_folders->keyrings.native()};
  }
  // debsig-verify takes no "--": keep a relative path from reading as an option.
  const std::string& path = file.native();
  // A relative "-x.deb" is passed as "./-x.deb", which names the same file.
  spec.args.push_back(path.starts_with('/') ? path : "./" + path);
  auto status = os::run_and_wait(spec);
  // An empty status, when the run itself failed, counts as a refusal just like an unsuccessful
  // exit.
  return status && status->success();
}

}  // namespace

bool is_signed_by_trusted_party(const std::filesystem::path& file, const TrustSettings& settings) {
  if (ends_with_ignoring_ascii_case(file.filename().native(), ".deb")) {
    return debsig_verify_accepts(file, settings);
  }
  return false;
}

}  // namespace tq::trust
