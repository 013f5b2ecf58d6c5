// The window commands as tasks on the runtime and the speech commands
// inline, as the product's dispatcher runs them.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/shell/command.h"
#include "src/main/speech_commands.h"
#include "src/main/window_commands.h"

namespace tq::app::testing {

// Tasks whose request (and with it a handle to the shell) still lives. A
// test waits for none before it tears its application down: the last
// handle dropped on a worker would make that worker join itself.
inline std::atomic<int> tasks_in_flight{0};

inline void wait_for_tasks() {
  while (tasks_in_flight.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct InFlight {
  InFlight() { ++tasks_in_flight; }
  InFlight(InFlight&&) noexcept { ++tasks_in_flight; }
  InFlight(const InFlight&) = delete;
  ~InFlight() { --tasks_in_flight; }
};

// Members go in reverse order: the request first, then the count.
struct Task {
  InFlight counted;
  shell::CommandRequest request;
  void (*body)(shell::CommandRequest&);
  void operator()() { body(request); }
};

inline bool test_dispatch(shell::CommandRequest& request) {
  void (*task)(shell::CommandRequest&) = nullptr;
  if (request.command == "tamvo_window_ctl") task = tamvo_window_ctl;
  if (request.command == "tamvo_open_window") task = tamvo_open_window;
  if (task != nullptr) {
    const shell::Shell shell = request.shell;  // the request is moved into the task
    shell.run_task(Task{InFlight{}, std::move(request), task});
    return true;
  }
  if (request.command == "tts_available") return tts_available(request), true;
  if (request.command == "tts_speak") return tts_speak(request), true;
  if (request.command == "tts_stop") return tts_stop(request), true;
  return false;
}

}  // namespace tq::app::testing
