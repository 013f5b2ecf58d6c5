/*
 * Publishes the running platform's certificates and ports as files in a folder private to the
 * user. The folder must be prepared before the files are written, as writing does not create it.
 * Each file is written under a temporary name and then renamed into place, so a reader sees the
 * old content or the new, never half of it. Failures come back as text naming the path and, for
 * system calls, the reason.
 */
#include "demo/state_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace tq::demo {
namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
std::unexpected<std::string> system_error(std::string_view what,
                                          const std::filesystem::path& path) {
  return std::unexpected(fmt::format("{} {}: {}", what, path.string(), std::strerror(errno)));
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              const std::string& text, unsigned mode) {
  auto temporary = path;
  // The temporary file sits beside its target, because rename cannot move a file across file
  // systems.
  temporary += ".new";
  if (auto written = write_pem_file(temporary, text, mode); !written) return written;
  if (std::rename(temporary.c_str(), path.c_str()) != 0) return system_error("cannot rename", path);
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> default_state_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Unset, empty and relative values are all refused; a relative one would make the folder depend
  // on the working directory.
  if (runtime == nullptr || runtime[0] != '/')
    return std::unexpected("XDG_RUNTIME_DIR is not set to an absolute path");
  return std::filesystem::path(runtime) / kStateFolderName;
}

std::expected<void, std::string> prepare_private_folder(const std::filesystem::path& folder) {
  // An existing folder is not an error, but it still has to pass the checks below. Missing parent
  // folders are not created.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return system_error("cannot create", folder);
  struct stat info {};
  // lstat does not follow a symbolic link, so a link at this path is refused as not a folder, even
  // if it points to one.
  if (::lstat(folder.c_str(), &info) != 0) return system_error("cannot inspect", folder);
  if (!S_ISDIR(info.st_mode))
    return std::unexpected(fmt::format("{} is not a folder", folder.string()));
  if (info.st_uid != ::geteuid())
    return std::unexpected(fmt::format("{} belongs to another user", folder.string()));
  // Covers an existing folder with other permissions, and a umask that removed bits at creation.
  // The mask includes the set-id and sticky bits, so 0755 and 01700 are both set back to 0700.
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return system_error("cannot set the mode of", folder);
  return {};
}

// Stops at the first failure, leaving the files already replaced in place, so after an error the
// folder can mix old and new content.
std::expected<void, std::string> write_state_files(const std::filesystem::path& folder,
                                                   const StateFiles& files) {
  auto port_text = [](int port) { return fmt::format("{}\n", port); };
  if (auto r = replace_file(folder / kCaFileName, files.ca_pem, 0644); !r) return r;
  if (auto r = replace_file(folder / kLeafFileName, files.leaf_pem, 0644); !r) return r;
  if (auto r = replace_file(folder / kHttpsPortFile, port_text(files.https_port), 0644); !r)
    return r;
  if (auto r = replace_file(folder / kControlPortFile, port_text(files.control_port), 0644); !r)
    return r;
  if (files.proxy_port)
    return replace_file(folder / kProxyPortFile, port_text(*files.proxy_port), 0644);
  // Without a proxy, a port file from an earlier run would send readers to a port no longer
  // served, so it is removed. That it was not there is fine.
  if (::unlink((folder / kProxyPortFile).c_str()) != 0 && errno != ENOENT)
    return system_error("cannot remove", folder / kProxyPortFile);
  return {};
}

}  // namespace tq::demo
