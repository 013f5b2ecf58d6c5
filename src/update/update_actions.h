// What the three self-update commands do once their arguments are taken and
// the caller is known to be the application's own page (update_commands.h):
// each gives the reply value or the error text. Everything they reach
// outside the slot and the update folder comes in through UpdateEnvironment.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "src/update/update_progress.h"
#include "src/update/update_slot.h"

namespace tq::update {

using Reply = std::expected<json::Value, std::string>;

inline constexpr std::string_view kNotOwnPage =
    "the update commands are only for the application's own page";
inline constexpr std::string_view kStatePoisoned = "state poisoned";
inline constexpr std::string_view kNoDownload = "no download in progress";
inline constexpr std::string_view kIncompleteDownload = "incomplete download";
inline constexpr std::string_view kSizeMismatch = "size mismatch";
inline constexpr std::string_view kNotTrusted =
    "the installer is not signed by a publisher this system trusts; it was not started";

inline constexpr std::chrono::milliseconds kExitDelay{900};

struct ExitHooks {
  // Asks the event loop to end with the code; false when the loop is gone.
  std::function<bool(int code)> request_exit;
  // The window shell's clean-up, run when the process must end by itself.
  std::function<void()> clean_up;
};

struct UpdateEnvironment {
  std::function<std::filesystem::path()> temp_dir = [] { return os::temp_dir(); };
  // The system's trust check; without one nothing is trusted.
  std::function<bool(const std::filesystem::path&)> is_trusted;
  std::function<std::expected<void, os::StartError>(const os::ProcessSpec&)> start_process =
      os::start_detached;
  // Sends an event with its JSON payload to every webview and the native
  // listeners; its failure is ignored.
  std::function<void(std::string_view event, std::string_view payload)> emit_event;
  ExitHooks exit;
  std::chrono::milliseconds exit_delay = kExitDelay;
};

// Creates (or empties) the installer file and makes it the slot's download.
// Replies the file's path as text.
Reply update_begin(UpdateSlot& slot, const UpdateEnvironment& env, std::string_view filename,
                   std::uint64_t total);

// Decodes one base64 piece and appends it; sends the progress event.
// Replies the number of bytes received so far.
Reply update_chunk(UpdateSlot& slot, const UpdateEnvironment& env, std::string_view data);

// Checks the finished download, starts the trusted installer and ends the
// application `env.exit_delay` later. Replies the file's path as text.
Reply update_install(UpdateSlot& slot, const UpdateEnvironment& env);

void emit_update_progress(const UpdateEnvironment& env, const UpdateProgress& progress);

// The body of the exit thread: waits, then asks the event loop to end with
// code 0; when the loop is already gone, cleans up and ends the process with 0.
void exit_after_installer_launch(const ExitHooks& exit, std::chrono::milliseconds delay);

}  // namespace tq::update
