/*
 * Compares the stored sign-out stamp with the last one acted on and resets the window when it has
 * grown. The timed loop and the focus handler run the same check and share
 * LAST_SEEN_SIGNED_OUT_AT, so a stamp handled by one is normally skipped by the other.
 */
#include "src/signin/signout_watch.h"

#include <thread>
#include <utility>

#include "platform/url/url.h"
#include "shared-signin/src/signed_out_stamp.h"
#include "shared-signin/src/signin_directory.h"
#include "src/signin/signin_switch.h"

namespace tq::app {

bool check_signed_out_elsewhere(const shell::Window& window, const std::string& wall) {
  const std::int64_t stamp = signin::read_signed_out_at(signin::signin_dir());
  const std::int64_t seen = LAST_SEEN_SIGNED_OUT_AT.load();
  // With 500 seen, a stamp of 700 is acted on and stored; the next check finds 700 > 700 false.
  if (stamp > seen) {
    // A racing check may act on the same stamp too; that only clears twice.
    LAST_SEEN_SIGNED_OUT_AT.store(stamp);
    signin_log("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)window.clear_browsing_data();
    if (const auto url = weburl::parse(wall)) {
      return window.navigate(std::string(url->href())).has_value();
    }
  }
  // Also reached after a clear when wall does not parse, so the watch then goes on while the
  // window still answers.
  return window.current_url().has_value();
}

void signed_out_watch_loop(shell::Window window, std::string panel_url) {
  do {
    std::this_thread::sleep_for(kSignedOutWatchPeriod);
  } while (check_signed_out_elsewhere(window, panel_url));
}

std::function<void(shell::WindowEvent)> window_focus_handler(shell::Window window,
                                                             std::string panel_url) {
  return [window = std::move(window), wall = std::move(panel_url)](shell::WindowEvent event) {
    if (event == shell::WindowEvent::FocusGained) (void)check_signed_out_elsewhere(window, wall);
  };
}

}  // namespace tq::app
