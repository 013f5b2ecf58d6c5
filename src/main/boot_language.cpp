/*
 * Finds the installer's language by running a registry query and reading the number that ends its
 * output. read_boot_language builds one key per candidate name and passes the query to the given
 * program, by default run_reg, which spawns the process and collects its output through drain.
 * last_token_number then picks out the number and boot_language_of maps it to a short code. A
 * program that does not start, an output without a number and an unlisted language can all end in
 * the empty text.
 */
#include "src/main/boot_language.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include <fmt/format.h>

#include "platform/os/unique_fd.h"

extern char** environ;

namespace tq::app {
namespace {

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000;
}

// The code point at `i` and its length; a malformed sequence is one byte of
// U+FFFD. ASCII is never part of a multi-byte sequence, so a replacement
// never swallows a following space.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 would pass U+10FFFF, so
  // they fall to the last branch.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, c = lead & 0x1f, minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, c = lead & 0x0f, minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return {0xfffd, 1};
  }
  if (i + length > s.size()) return {0xfffd, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return {0xfffd, 1};
    c = (c << 6) | (byte(i + k) & 0x3f);
  }
  // E2 80 83 gives 0x2003, a white space; E0 80 A0 gives 0x20, below the minimum 0x800, so it
  // counts as U+FFFD and not as a space.
  if (c < minimum || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return {0xfffd, 1};
  return {c, length};
}

// Reads both pipes to their end, so that neither can fill up and stall the child.
std::string drain(os::UniqueFd out, os::UniqueFd err) {
  std::string output;
  pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& fd : fds) {
      // Any event leads to a read: a closed writer may show as POLLHUP alone, and the read then
      // returns 0.
      if (fd.fd < 0 || fd.revents == 0) continue;
      const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
      if (n > 0) {
        if (fd.fd == out.get()) output.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe drops out while the other is still
        // read.
        fd.fd = -1;
        --open;
      }
    }
  }
  return output;
}

}  // namespace

std::optional<std::string> run_reg(const std::vector<std::string>& args) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::nullopt;
  os::UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return std::nullopt;
  os::UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The pipe ends are close-on-exec but their copies at 1 and 2 are not, so the child keeps just
  // the copies.
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);

  std::vector<std::string> argv_text{"reg"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must stay unchanged until the spawn.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, "reg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  // While the parent holds a write end, that pipe never reaches its end and drain would wait
  // forever.
  out_write.reset();
  err_write.reset();

  std::string output = drain(std::move(out_read), std::move(err_read));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return output;
}

std::optional<std::uint32_t> last_token_number(std::string_view output) {
  std::size_t token_begin = output.size();
  std::size_t token_end = output.size();
  bool in_token = false;
  for (std::size_t i = 0; i < output.size();) {
    const auto [c, length] = decode_at(output, i);
    if (is_white_space(c)) {
      if (in_token) token_end = i;
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      token_begin = i;
      // A provisional end, which stands when the output stops with no white space after the token.
      token_end = output.size();
    }
    i += length;
  }
  if (token_begin == output.size()) return std::nullopt;
  std::string_view token = output.substr(token_begin, token_end - token_begin);
  if (token.starts_with('+')) token.remove_prefix(1);
  // One plus sign at most: "+5" is read as 5, while "++5" and "-5" are refused here.
  if (token.empty() || token.front() < '0' || token.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // The whole token must be digits that fit 32 bits: "0x409" stops at the x and "4294967296"
  // overflows, so both give nothing.
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

std::string_view boot_language_of(std::uint32_t language_id) {
  // The bits above the mask hold the region: 1065 is 0x429, which masks to 0x29 and gives "fa";
  // 1033 is 0x409 and gives "en".
  switch (language_id & 0x3ff) {
    case 0x29:
      return "fa";
    case 0x09:
      return "en";
    case 0x01:
      return "ar";
    default:
      return "";
  }
}

std::string read_boot_language(std::string_view product,
                               const std::optional<std::string>& publisher,
                               std::string_view identifier, const RegProgram& reg) {
  std::vector<std::string> candidates;
  if (publisher) candidates.push_back(*publisher);
  if (const auto dot = identifier.find('.'); dot != std::string_view::npos) {
    std::string_view rest = identifier.substr(dot + 1);
    // "com.example.app" gives "example"; without a second dot the rest is taken whole.
    candidates.emplace_back(rest.substr(0, rest.find('.')));
  }
  for (const std::string& candidate : candidates) {
    const std::string key = fmt::format("HKCU\\Software\\{}\\{}", candidate, product);
    const auto output = reg({"query", key, "/v", "Installer Language"});
    if (!output) continue;
    if (const auto number = last_token_number(*output)) {
      // An unlisted language ends the search too, with the empty text; later candidates are not
      // asked.
      return std::string(boot_language_of(*number));
    }
  }
  return "";
}

std::string read_boot_language(const shell::Configuration& config, const RegProgram& reg) {
  return read_boot_language(config.identity.product_name, std::nullopt, config.identity.identifier,
                            reg);
}

}  // namespace tq::app
