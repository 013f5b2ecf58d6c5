/*
 * Keeps the low ten bits of the language id, so the region makes no difference.
 */
#include "src/main/app_title.h"

#include "platform/os/ui_language.h"

namespace tq::app {

std::string localized_app_title() {
  constexpr unsigned kPersian = 0x29;
  return (os::user_default_ui_language() & 0x3ff) == kPersian ? kPersianTitle : kLatinTitle;
}

}  // namespace tq::app
