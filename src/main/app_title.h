// The window title in the user's interface language.
#pragma once

#include <string>

namespace tq::app {

inline constexpr char kPersianTitle[] = "تسولین";
inline constexpr char kLatinTitle[] = "Tessolin";

// The Persian-script name for every Persian interface language, the Latin
// one otherwise. A new text on each call.
std::string localized_app_title();

}  // namespace tq::app
