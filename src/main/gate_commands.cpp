/*
 * Answers page commands after checking that the calling window shows the application's own page.
 * The two gate commands share one body that also shows the window, while the ready command only
 * checks. Each path replies or rejects once and then returns.
 */
#include "src/main/gate_commands.h"

#include <string>

#include "platform/shell/args.h"
#include "src/main/own_page.h"

namespace tq::app {
namespace {

void gate(shell::CommandRequest& request) {
  const auto window = shell::calling_window(request);
  if (!window) return request.reject(window.error());
  if (!is_own_page(*window)) return request.reject(std::string(kGateNotOwnPage));
  // Comes after the page check, so a refused page leaves its window as it was.
  if (const shell::Status shown = window->show(); !shown) {
    return request.reject(shown.error().text);
  }
  request.reply(nullptr);
}

}  // namespace

void tamvo_gate_open(shell::CommandRequest& request) {
  gate(request);
}

void tamvo_gate_show(shell::CommandRequest& request) {
  gate(request);
}

void tamvo_app_ready(shell::CommandRequest& request) {
  const auto window = shell::calling_window(request);
  if (!window) return request.reject(window.error());
  if (!is_own_page(*window)) return request.reject(std::string(kReadyNotOwnPage));
  request.reply(nullptr);
}

}  // namespace tq::app
