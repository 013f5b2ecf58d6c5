/*
 * Pins two decisions made from the process's surroundings: the title a locale gets and the sign-in
 * mode an argument list selects. The first is driven through environment variables, the second by
 * passing the arguments directly.
 */
#include "src/main/app_title.h"

#include <gtest/gtest.h>

#include "src/main/signin_cli.h"
#include "tests/support/scoped_env.h"

namespace tq::app {
namespace {

TEST(LocalizedAppTitle, PersianForEveryPersianLocaleLatinOtherwise) {
  const std::pair<const char*, const char*> cases[] = {
      {"fa_IR.UTF-8", kPersianTitle}, {"fa_AF", kPersianTitle}, {"ar_EG.UTF-8", kLatinTitle},
      {"en_US.UTF-8", kLatinTitle},   {"C", kLatinTitle},
  };
  for (const auto& [locale, title] : cases) {
    testing::ScopedEnv env;
    // LANG counts only when the variables that outrank it are absent. Without clearing them, an
    // LC_ALL set on the developer's machine could decide the title instead of the row.
    env.unset("LANGUAGE").unset("LC_ALL").unset("LC_MESSAGES").set("LANG", locale);
    EXPECT_EQ(localized_app_title(), title) << locale;
  }
}

TEST(SigninCliMode, FlagsAreWholeArgumentsAnywhereAndTheStateQueryWins) {
  struct Case {
    std::vector<std::string> args;
    SigninCliMode mode;
  };
  // An added "=1", a capital letter or a single hyphen gives None.
  const Case cases[] = {
      {{"tessolin"}, SigninCliMode::None},
      {{"tessolin", "--tamvo-signout"}, SigninCliMode::Signout},
      {{"tessolin", "--tamvo-signout", "--tamvo-signin-state"}, SigninCliMode::State},
      {{"--tamvo-signout"}, SigninCliMode::Signout},  // the program path counts
      {{"tessolin", "https://app.tamvo.example/", "--tamvo-signin-state"}, SigninCliMode::State},
      {{"tessolin", "--tamvo-signout=1"}, SigninCliMode::None},
      {{"tessolin", "--Tamvo-Signout"}, SigninCliMode::None},
      {{"tessolin", "-tamvo-signout"}, SigninCliMode::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signin_cli_mode(c.args), c.mode) << c.args.back();
  }
}

}  // namespace
}  // namespace tq::app
