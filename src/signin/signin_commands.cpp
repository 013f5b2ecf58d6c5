/*
 * Answers the page's sign-in commands. Mint and share go through write_shared_record and differ
 * only in the argument's key and the job; both forget commands go through forget_shared_record.
 * Those jobs are wrapped in a lambda for run_blocking and awaited with awaited_outcome, whereas
 * the state command reads the record directly. The helpers that refuse a call have already
 * answered the request, so their callers must return without replying again.
 */
#include "src/signin/signin_commands.h"

#include <utility>

#include "platform/shell/args.h"
#include "platform/url/url.h"
#include "shared-signin/src/credential_entry.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"
#include "src/main/own_page.h"
#include "src/main/panel_url.h"
#include "src/signin/awaited_job.h"
#include "src/signin/shared_record_jobs.h"
#include "src/signin/signin_switch.h"

namespace tq::app {
namespace {

constexpr char kNotOwnPage[] = "no";

http::NetworkOverrides network_of(const shell::Shell& shell) {
  // With no SigninNetwork registered, default-constructed overrides are used.
  const auto network = shell.state_of<SigninNetwork>();
  return network ? network->overrides : http::NetworkOverrides{};
}

// The calling window; without one the request has been answered.
std::optional<shell::Window> taken_window(shell::CommandRequest& request) {
  auto window = shell::calling_window(request);
  if (!window) {
    request.reject(window.error());
    return std::nullopt;
  }
  return std::move(*window);
}

// False, with the request answered "no", unless the window shows the
// application's own page.
bool own_page_or_refuse(shell::CommandRequest& request, const shell::Window& window) {
  if (is_own_page(window)) return true;
  request.reject(kNotOwnPage);
  return false;
}

// Mint and share: one body around their job.
template <class Job>
void write_shared_record(shell::CommandRequest& request, const char* key, Job job) {
  auto window = taken_window(request);
  if (!window) return;
  auto text = shell::required_string(request, key);
  if (!text) return request.reject(text.error());
  if (!own_page_or_refuse(request, *window)) return;
  // Switched off is an ordinary reply of false, which the page can tell from true (record stored)
  // and from a rejection (the job failed).
  if (!shared_signin_enabled()) return request.reply(false);

  // The captures are evaluated here, so the shell's state is read on this thread and the job owns
  // its directory, text and network settings.
  const auto written = awaited_outcome(request.shell.run_blocking(
      [dir = signin::signin_dir(), text = std::move(*text), network = network_of(request.shell),
       job] { return job(dir, text, network); }));
  if (!written) return request.reject(written.error());
  request.reply(true);
}

void reply_with(shell::CommandRequest& request, const std::expected<bool, std::string>& outcome) {
  if (outcome) {
    request.reply(*outcome);
  } else {
    request.reject(outcome.error());
  }
}

}  // namespace

void tamvo_signin_state(shell::CommandRequest& request) {
  const auto window = taken_window(request);
  if (!window || !own_page_or_refuse(request, *window)) return;
  bool signed_in = false;
  if (shared_signin_enabled()) {
    const auto record = signin::read_record(signin::vault_target());
    // The outer value is missing when the read failed, the inner one when there is no record; both
    // must be present to count as signed in.
    signed_in = record.has_value() && record->has_value();
  }
  request.reply(json::Value{{"signed_in", signed_in}});
}

void tamvo_signin_mint(shell::CommandRequest& request) {
  write_shared_record(request, "access",
                      [](const auto& dir, const std::string& access, const auto& network) {
                        return mint_shared_record_blocking(dir, access, network);
                      });
}

void tamvo_signin_share(shell::CommandRequest& request) {
  write_shared_record(request, "ticket",
                      [](const auto& dir, const std::string& ticket, const auto& network) {
                        return adopt_shared_record_blocking(dir, ticket, network);
                      });
}

std::expected<bool, std::string> forget_shared_record(const shell::Shell& shell) {
  if (!shared_signin_enabled()) return false;
  return awaited_outcome(
      shell.run_blocking([dir = signin::signin_dir(), network = network_of(shell)] {
        return forget_shared_record_blocking(dir, network);
      }));
}

void tamvo_signin_forget(shell::CommandRequest& request) {
  reply_with(request, forget_shared_record(request.shell));
}

void tamvo_signin_forget_here(shell::CommandRequest& request) {
  const auto window = taken_window(request);
  if (!window || !own_page_or_refuse(request, *window)) return;
  const auto forgotten = forget_shared_record(request.shell);
  // A failed sign-out ends here, before this command touches the browsing data, the page or
  // LAST_SEEN_SIGNED_OUT_AT.
  if (!forgotten) return request.reject(forgotten.error());

  // The new stamp is this app's own sign-out: the watch must not act on it.
  LAST_SEEN_SIGNED_OUT_AT.store(signin::read_signed_out_at(signin::signin_dir()));
  signin_log("forget: this app clears its cookies now");
  (void)window->clear_browsing_data();
  // Clearing is asked for before navigating, and both results are ignored: the sign-out itself has
  // succeeded, so the reply below still reports it. An address that does not parse merely skips
  // the navigation.
  if (const auto panel = weburl::parse(kPanelUrl))
    (void)window->navigate(std::string(panel->href()));
  request.reply(*forgotten);
}

}  // namespace tq::app
