// The user's interface language as a Windows language id (LANGID): the
// primary language in the low 10 bits, the sub-language above them. Product
// code compares the primary id, as it does on Windows.
#pragma once

#include <cstdint>
#include <string_view>

namespace tq::os {

inline constexpr std::uint16_t kLangEnglishUs = 0x0409;

// From the locale variables, as gettext reads them: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG names the locale; a non-empty LANGUAGE list
// goes before it unless that locale is "C" or "POSIX". No locale, or a
// language without a Windows id, gives English (United States).
std::uint16_t user_default_ui_language();

// The id of one locale name such as "fa_IR.UTF-8", "ar", "en_GB@euro";
// 0 when its language has no Windows id here.
std::uint16_t language_id_of_locale(std::string_view locale);

}  // namespace tq::os
