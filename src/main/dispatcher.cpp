#include "src/main/dispatcher.h"

#include <array>
#include <string>
#include <utility>

#include "src/main/app_window_command.h"
#include "src/main/gate_commands.h"
#include "src/main/speech_commands.h"
#include "src/main/window_commands.h"
#include "src/signin/signin_commands.h"

namespace tq::app {
namespace {

using Body = void (*)(shell::CommandRequest&);

enum class Runs { Inline, Task };

struct Route {
  std::string_view name;
  Runs runs;
  Body body;
};

void not_available(shell::CommandRequest& request) {
  request.reject(std::string(kNotAvailable));
}

// One line per name; a body that has not landed answers not_available.
constexpr std::array kRoutes = {
    Route{"tamvo_app_ready", Runs::Inline, tamvo_app_ready},
    Route{"tamvo_gate_open", Runs::Inline, tamvo_gate_open},
    Route{"tamvo_gate_show", Runs::Inline, tamvo_gate_show},
    Route{"tamvo_open_app_window", Runs::Inline, tamvo_open_app_window},
    Route{"tamvo_open_window", Runs::Task, tamvo_open_window},
    Route{"tamvo_window_ctl", Runs::Task, tamvo_window_ctl},
    Route{"tamvo_signin_state", Runs::Inline, tamvo_signin_state},
    Route{"tamvo_signin_mint", Runs::Task, tamvo_signin_mint},
    Route{"tamvo_signin_share", Runs::Task, tamvo_signin_share},
    Route{"tamvo_signin_forget", Runs::Task, tamvo_signin_forget},
    Route{"tamvo_signin_forget_here", Runs::Task, tamvo_signin_forget_here},
    Route{"tamvo_update_begin", Runs::Inline, not_available},
    Route{"tamvo_update_chunk", Runs::Inline, not_available},
    Route{"tamvo_update_install", Runs::Inline, not_available},
    Route{"tts_available", Runs::Inline, tts_available},
    Route{"tts_speak", Runs::Inline, tts_speak},
    Route{"tts_stop", Runs::Inline, tts_stop},
};

// The served names are 8 to 24 bytes long: by length first, so most names
// are settled without comparing any byte.
constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 24;

struct RoutesByLength {
  // For each length, the routes of that length (at most all of them).
  std::array<std::array<const Route*, kRoutes.size()>, kLongestName + 1> routes{};
  std::array<std::size_t, kLongestName + 1> count{};
};

constexpr RoutesByLength index_routes() {
  RoutesByLength index;
  for (const Route& route : kRoutes) {
    const std::size_t length = route.name.size();
    index.routes[length][index.count[length]++] = &route;
  }
  return index;
}

constexpr RoutesByLength kRoutesByLength = index_routes();

static_assert([] {
  for (const Route& route : kRoutes) {
    if (route.name.size() < kShortestName || route.name.size() > kLongestName) return false;
  }
  return true;
}());

const Route* find_route(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  const std::size_t length = name.size();
  for (std::size_t i = 0; i < kRoutesByLength.count[length]; ++i) {
    const Route* route = kRoutesByLength.routes[length][i];
    if (route->name == name) return route;
  }
  return nullptr;
}

}  // namespace

bool dispatch_command(shell::CommandRequest& request) {
  const Route* route = find_route(request.command);
  if (route == nullptr) return false;
  if (route->runs == Runs::Inline) {
    route->body(request);
    return true;
  }
  // Nobody waits for the task: it replies when it ends (or, dropped unrun
  // at shutdown, its request's responder answers for it).
  shell::Shell shell = request.shell;
  (void)shell.run_task(
      [body = route->body, request = std::move(request)]() mutable { body(request); });
  return true;
}

bool dispatch_command_once(shell::CommandRequest request) {
  return dispatch_command(request);
}

}  // namespace tq::app
