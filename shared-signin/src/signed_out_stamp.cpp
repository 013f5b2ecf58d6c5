#include "shared-signin/src/signed_out_stamp.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <charconv>
#include <string>

#include "platform/os/unique_fd.h"
#include "platform/text/utf.h"
#include "shared-signin/src/signin_directory.h"

namespace tq::signin {
namespace {

constexpr char kStampName[] = "signed-out-at";
constexpr std::size_t kMaxStampBytes = 1 << 20;  // a stamp is ~14 bytes: more is junk

}  // namespace

std::optional<std::int64_t> parse_stamp_text(std::string_view utf8) {
  if (!text::is_valid_utf8(utf8)) return std::nullopt;
  std::string_view t = text::trim_unicode_whitespace(utf8);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  // Digits only: from_chars alone would accept a second sign.
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string digits = negative ? "-" : "";
  digits.append(t);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
  auto dir_fd = open_signin_dir(dir, CreateMissing::No);
  if (!dir_fd) return 0;
  os::UniqueFd fd(::openat(dir_fd->get(), kStampName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return 0;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return 0;
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxStampBytes) return 0;
  }
  return parse_stamp_text(bytes).value_or(0);
}

void write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp) {
  auto dir_fd = open_signin_dir(dir, CreateMissing::No);
  if (!dir_fd) return;
  os::UniqueFd fd(::openat(dir_fd->get(), kStampName,
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) return;
  const std::string content = fmt::format("{}\n", stamp);
  [[maybe_unused]] auto written = ::write(fd.get(), content.data(), content.size());
}

}  // namespace tq::signin
