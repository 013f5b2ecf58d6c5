#include "src/update/update_commands.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/shell/args.h"
#include "platform/trust/trust.h"
#include "src/main/own_page.h"
#include "src/update/update_trust.h"

namespace tq::update {
namespace {

// The setup registers the slot at start; taking it the same way here keeps
// a command from failing when it runs first (a second registration keeps
// the first slot).
std::shared_ptr<UpdateSlot> slot_of(const shell::Shell& shell) {
  if (auto slot = shell.state_of<UpdateSlot>()) return slot;
  (void)shell.manage(std::make_shared<UpdateSlot>());
  return shell.state_of<UpdateSlot>();
}

// False, with the request answered, when the call has no calling window.
bool has_calling_window(shell::CommandRequest& request) {
  const auto window = shell::calling_window(request);
  if (!window) {
    request.reject(window.error());
    return false;
  }
  return true;
}

// False, with the request refused, unless the caller is the application's
// own page.
bool refuse_unless_own_page(shell::CommandRequest& request) {
  if (app::is_own_page(*request.window)) return true;
  request.reject(std::string(kNotOwnPage));
  return false;
}

void answer(shell::CommandRequest& request, const Reply& reply) {
  if (reply) {
    request.reply(*reply);
  } else {
    request.reject(reply.error());
  }
}

}  // namespace

UpdateEnvironment update_environment(const shell::Shell& shell) {
  UpdateEnvironment env;
  // The settings are looked up only when a file is checked.
  env.is_trusted = [shell](const std::filesystem::path& file) {
    return trust::is_signed_by_trusted_party(file, update_trust_settings(shell));
  };
  env.emit_event = [shell](std::string_view event, std::string_view payload) {
    (void)shell.emit_json(event, payload);
  };
  env.exit.request_exit = [shell](int code) { return shell.exit(code).has_value(); };
  return env;
}

void tamvo_update_begin(shell::CommandRequest& request) {
  if (!has_calling_window(request)) return;
  auto filename = shell::required_string(request, "filename");
  if (!filename) return request.reject(filename.error());
  auto total = shell::optional_u64(request, "total");
  if (!total) return request.reject(total.error());
  if (!refuse_unless_own_page(request)) return;
  answer(request, update_begin(*slot_of(request.shell), update_environment(request.shell),
                               *filename, total->value_or(0)));
}

void tamvo_update_chunk(shell::CommandRequest& request) {
  if (!has_calling_window(request)) return;
  auto data = shell::required_string(request, "data");
  if (!data) return request.reject(data.error());
  if (!refuse_unless_own_page(request)) return;
  answer(request, update_chunk(*slot_of(request.shell), update_environment(request.shell), *data));
}

void tamvo_update_install(shell::CommandRequest& request) {
  if (!has_calling_window(request)) return;
  if (!refuse_unless_own_page(request)) return;
  answer(request, update_install(*slot_of(request.shell), update_environment(request.shell)));
}

}  // namespace tq::update
