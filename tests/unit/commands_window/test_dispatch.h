// The window commands as tasks on the runtime and the speech commands
// inline, as the product's dispatcher runs them.
#pragma once

#include "platform/shell/command.h"
#include "src/main/speech_commands.h"
#include "src/main/window_commands.h"

namespace tq::app::testing {

inline bool test_dispatch(shell::CommandRequest& request) {
  void (*task)(shell::CommandRequest&) = nullptr;
  if (request.command == "tamvo_window_ctl") task = tamvo_window_ctl;
  if (request.command == "tamvo_open_window") task = tamvo_open_window;
  if (task != nullptr) {
    const shell::Shell shell = request.shell;  // the request is moved into the task
    shell.run_task([task, moved = std::move(request)]() mutable { task(moved); });
    return true;
  }
  if (request.command == "tts_available") return tts_available(request), true;
  if (request.command == "tts_speak") return tts_speak(request), true;
  if (request.command == "tts_stop") return tts_stop(request), true;
  return false;
}

}  // namespace tq::app::testing
