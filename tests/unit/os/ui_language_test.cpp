/*
 * Checks how a locale name maps to a Windows language id and which environment variable decides
 * the user's interface language. The first table calls the mapping directly. The second sets or
 * clears four variables for each row before asking for the default language, so no row depends on
 * the one before.
 */
#include "platform/os/ui_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/scoped_env.h"

namespace tq::os {
namespace {

TEST(UiLanguage, LocaleNamesGiveWindowsIds) {
  struct Case {
    const char* locale;
    std::uint16_t id;
  };
  // Case, region, codeset and modifier do not change the result: "FA_af" gives the same id as
  // "fa_IR.UTF-8". An unknown language gives 0.
  const Case cases[] = {
      {"fa_IR.UTF-8", 0x0429}, {"fa", 0x0429},    {"FA_af", 0x0429}, {"ar_EG.UTF-8", 0x0401},
      {"en_GB@euro", 0x0409},  {"de_DE", 0x0407}, {"xx_YY", 0},      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(language_id_of_locale(c.locale), c.id) << c.locale;
  }
}

TEST(UiLanguage, VariablesAreReadInGettextOrder) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::uint16_t primary;
  };
  // "C.UTF-8" counts as the C locale too, so LANGUAGE=fa has no effect in that row.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, 0x09},           // nothing set: English
      {nullptr, nullptr, nullptr, "fa_IR.UTF-8", 0x29},     // LANG alone
      {nullptr, "ar_SA", nullptr, "fa_IR", 0x01},           // LC_ALL before LANG
      {nullptr, "", "fa_IR", "en_US", 0x29},                // empty LC_ALL skipped
      {"fa:en", nullptr, nullptr, "en_US.UTF-8", 0x29},     // LANGUAGE first
      {"xx:ar", nullptr, nullptr, "en_US", 0x01},           // first known entry
      {"fa", "C", nullptr, nullptr, 0x09},                  // C locale ignores LANGUAGE
      {"fa", nullptr, nullptr, "C.UTF-8", 0x09},
      {nullptr, nullptr, nullptr, "tlh_KL", 0x09},          // unknown language
  };
  for (const auto& c : cases) {
    testing::ScopedEnv env;
    const std::pair<const char*, const char*> vars[] = {
        {"LANGUAGE", c.language}, {"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages},
        {"LANG", c.lang}};
    for (const auto& [name, value] : vars) {
      // Null means unset, which differs from a variable set to an empty string; the row with an
      // empty LC_ALL needs both.
      if (value) {
        env.set(name, value);
      } else {
        env.unset(name);
      }
    }
    // The low ten bits of a Windows language id hold the primary language, so 0x0429 & 0x3ff
    // leaves 0x29 and the region is ignored.
    EXPECT_EQ(user_default_ui_language() & 0x3ff, c.primary)
        << (c.language ? c.language : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace tq::os
