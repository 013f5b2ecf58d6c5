// The page commands of the shared sign-in. Each body takes its arguments
// (the calling window first, then its JSON argument), then checks that the
// caller is the application's own page ("no" otherwise, before anything
// else), then works, and replies exactly once through the request.
//
// tamvo_signin_state runs inline on the thread that delivers the call; the
// other four run as tasks on the runtime's workers and hand the library work
// to its blocking pool, whose job they await ("worker" when it cannot be
// joined). Error texts are the sign-in's failure words.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/http/client_options.h"
#include "platform/shell/command.h"

namespace tq::app {

// Replies {"signed_in":bool}: whether a valid shared record is stored, read
// only while the shared sign-in is on; a store failure reads as false.
void tamvo_signin_state(shell::CommandRequest& request);
// "access": the page's access token. Replies true, false (sign-in off) or a word.
void tamvo_signin_mint(shell::CommandRequest& request);
// "ticket": a hand-off ticket. Replies true, false (sign-in off) or a word.
void tamvo_signin_share(shell::CommandRequest& request);
// Signs out everywhere from any admitted window, leaving the windows alone:
// the sign-out watch of every running shell then clears its main window.
void tamvo_signin_forget(shell::CommandRequest& request);
// Signs out everywhere, then resets the calling page itself: takes the new
// stamp as seen, clears its browsing data and sends it to the panel.
void tamvo_signin_forget_here(shell::CommandRequest& request);

// Sign-out everywhere on the blocking pool, awaited: false at once while the
// shared sign-in is off; otherwise whether a record existed, or the error text.
std::expected<bool, std::string> forget_shared_record(const shell::Shell& shell);

// Where the sign-in calls of these commands connect and whom they trust, as
// managed state. Only in-process tests and the demo build register one.
struct SigninNetwork {
  http::NetworkOverrides overrides;
};

}  // namespace tq::app
