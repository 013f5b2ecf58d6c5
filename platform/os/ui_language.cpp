#include "platform/os/ui_language.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "platform/os/environment.h"

namespace tq::os {
namespace {

struct Language {
  std::string_view code;  // ISO 639-1
  std::uint16_t primary;
};

// Windows primary language ids; each with SUBLANG_DEFAULT (1) when returned.
constexpr std::array kLanguages{
    Language{"ar", 0x01}, Language{"bg", 0x02}, Language{"ca", 0x03}, Language{"zh", 0x04},
    Language{"cs", 0x05}, Language{"da", 0x06}, Language{"de", 0x07}, Language{"el", 0x08},
    Language{"en", 0x09}, Language{"es", 0x0a}, Language{"fi", 0x0b}, Language{"fr", 0x0c},
    Language{"he", 0x0d}, Language{"hu", 0x0e}, Language{"is", 0x0f}, Language{"it", 0x10},
    Language{"ja", 0x11}, Language{"ko", 0x12}, Language{"nl", 0x13}, Language{"nb", 0x14},
    Language{"no", 0x14}, Language{"pl", 0x15}, Language{"pt", 0x16}, Language{"ro", 0x18},
    Language{"ru", 0x19}, Language{"hr", 0x1a}, Language{"sk", 0x1b}, Language{"sq", 0x1c},
    Language{"sv", 0x1d}, Language{"th", 0x1e}, Language{"tr", 0x1f}, Language{"ur", 0x20},
    Language{"id", 0x21}, Language{"uk", 0x22}, Language{"be", 0x23}, Language{"sl", 0x24},
    Language{"et", 0x25}, Language{"lv", 0x26}, Language{"lt", 0x27}, Language{"tg", 0x28},
    Language{"fa", 0x29}, Language{"vi", 0x2a}, Language{"hy", 0x2b}, Language{"az", 0x2c},
    Language{"eu", 0x2d}, Language{"mk", 0x2f}, Language{"af", 0x36}, Language{"ka", 0x37},
    Language{"hi", 0x39}, Language{"ms", 0x3e}, Language{"kk", 0x3f}, Language{"ky", 0x40},
    Language{"sw", 0x41}, Language{"uz", 0x43}, Language{"bn", 0x45}, Language{"pa", 0x46},
    Language{"ta", 0x49}, Language{"mn", 0x50}, Language{"ps", 0x63}, Language{"ku", 0x92},
};

std::optional<std::string> non_empty(const char* name) {
  auto value = env_bytes(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool is_c_locale(std::string_view locale) {
  return locale == "C" || locale == "POSIX" || locale.starts_with("C.");
}

}  // namespace

std::uint16_t language_id_of_locale(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_.@-");
  std::string code(locale.substr(0, end));
  std::ranges::transform(code, code.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  for (const auto& language : kLanguages) {
    if (language.code == code) return static_cast<std::uint16_t>(language.primary | (1u << 10));
  }
  return 0;
}

std::uint16_t user_default_ui_language() {
  std::optional<std::string> locale = non_empty("LC_ALL");
  if (!locale) locale = non_empty("LC_MESSAGES");
  if (!locale) locale = non_empty("LANG");
  if (locale && is_c_locale(*locale)) return kLangEnglishUs;
  if (auto list = non_empty("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      if (const auto id = language_id_of_locale(rest.substr(0, colon)); id != 0) return id;
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  if (locale) {
    if (const auto id = language_id_of_locale(*locale); id != 0) return id;
  }
  return kLangEnglishUs;
}

}  // namespace tq::os
