/*
 * Takes an installer from the page in pieces and starts it. update_begin creates an empty file and
 * puts a PendingDownload in the slot, update_chunk appends to that file and counts the bytes, and
 * update_install checks the result, launches it and arranges the exit of this process. The three
 * share only the slot, whose lock guards the pending state. The environment supplies the outside
 * effects as hooks, several of which may be unset.
 */
#include "src/update/update_actions.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <system_error>
#include <thread>

#include "src/update/installer_launch.h"
#include "src/update/installer_name.h"
#include "src/update/lenient_base64.h"
#include "src/update/path_text.h"
#include "src/update/update_folder.h"

namespace tq::update {
namespace {

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::expected<UpdateFolder, std::string> folder_of(const std::filesystem::path& installer) {
  return UpdateFolder::open_existing(installer.parent_path());
}

}  // namespace

Reply update_begin(UpdateSlot& slot, const UpdateEnvironment& env, std::string_view filename,
                   std::uint64_t total) {
  auto name = clean_installer_name(filename);
  if (!name) return std::unexpected(name.error());
  // Name and kind are checked first, so a refused name creates no folder or file.
  if (!installer_kind(*name)) return fail(kUnsupportedInstallerKind);
  auto folder = UpdateFolder::create_in(env.temp_dir());
  if (!folder) return std::unexpected(folder.error());
  if (auto created = folder->create_empty_file(*name); !created) {
    return std::unexpected(created.error());
  }
  const std::filesystem::path path = folder->path() / *name;
  {
    // The slot changes only once the new file exists; an earlier failure leaves the previous
    // download current.
    auto held = slot.lock();
    if (!held) return fail(kStatePoisoned);
    // A download already there is replaced; its file stays on disk.
    **held = PendingDownload{.path = path, .total = total, .received = 0};
  }
  return path_text(path);
}

Reply update_chunk(UpdateSlot& slot, const UpdateEnvironment& env, std::string_view data) {
  // Decoded before locking, so a bad piece changes neither the file nor the count.
  const auto bytes = decode_lenient_base64(data);
  if (!bytes) return fail(kBadBase64);
  UpdateProgress progress;
  {
    auto held = slot.lock();
    if (!held) return fail(kStatePoisoned);
    std::optional<PendingDownload>& current = **held;
    if (!current) return fail(kNoDownload);
    PendingDownload& pending = *current;
    // Held through the write, so two pieces never interleave in the file.
    auto folder = folder_of(pending.path);
    if (!folder) return std::unexpected(folder.error());
    auto appended = folder->append(pending.path.filename().native(), std::span(*bytes));
    if (!appended) return std::unexpected(appended.error());
    // Counted only after the append succeeded, because update_install compares this number with
    // the file's size.
    pending.received += bytes->size();
    progress = {pending.received, pending.total, progress_percent(pending.received, pending.total)};
  }
  // Sent after the lock is released, from values copied under it, so a slow listener does not hold
  // up other chunks.
  emit_update_progress(env, progress);
  return progress.received;
}

Reply update_install(UpdateSlot& slot, const UpdateEnvironment& env) {
  PendingDownload download;
  {
    auto held = slot.lock();
    if (!held) return fail(kStatePoisoned);
    const std::optional<PendingDownload>& current = **held;
    if (!current) return fail(kNoDownload);
    // A copy lets the checks and the launch run without the lock. The slot keeps its entry, so a
    // failed install can be tried again.
    download = *current;
  }
  const std::string name = download.path.filename().native();
  auto folder = folder_of(download.path);
  if (!folder) return fail(kIncompleteDownload);
  auto size = folder->file_size(name);
  if (!size || *size == 0 || *size != download.received) return fail(kIncompleteDownload);
  // A total of 0 skips this check. With total 1000 and 900 bytes both received and on disk, the
  // previous check passes and this one fails.
  if (download.total != 0 && download.total != download.received) return fail(kSizeMismatch);

  // An unset hook counts as a refusal. The check comes before the file is made executable or
  // started.
  if (!env.is_trusted || !env.is_trusted(download.path)) return fail(kNotTrusted);

  // The download was written without execute permission.
  if (installer_kind(name) == InstallerKind::AppImage) {
    if (auto executable = folder->make_owner_executable(name); !executable) {
      return std::unexpected(fmt::format("Failed to start installer: {}", executable.error()));
    }
  }
  if (auto started = env.start_process(installer_launch(download.path)); !started) {
    return std::unexpected(fmt::format("Failed to start installer: {}", started.error().message));
  }
  try {
    // std::thread copies the hooks and the delay, so they outlive env; detaching lets the reply
    // return before the exit.
    std::thread(exit_after_installer_launch, env.exit, env.exit_delay).detach();
  } catch (const std::system_error& error) {
    // The installer is running and expects us gone; we cannot promise that.
    std::fprintf(stderr, "tessolin: cannot start the exit thread after the installer: %s\n",
                 error.what());
    std::abort();
  }
  return path_text(download.path);
}

void emit_update_progress(const UpdateEnvironment& env, const UpdateProgress& progress) {
  if (env.emit_event) env.emit_event(kUpdateProgressEvent, progress_json(progress));
}

void exit_after_installer_launch(const ExitHooks& exit, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  // True means the request was accepted, so nothing more is done here; an unset hook or false
  // leads to the forced exit below.
  if (exit.request_exit && exit.request_exit(0)) return;
  if (exit.clean_up) exit.clean_up();
  // std::_Exit runs no destructors or atexit handlers and need not flush stdio, so cleaning up and
  // flushing must come first.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace tq::update
