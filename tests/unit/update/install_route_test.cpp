// How each installer kind is started, and the Windows command line of the
// `cmd` route.
#include <gtest/gtest.h>

#include "platform/os/process.h"
#include "src/update/installer_launch.h"

namespace tq::update {
namespace {

// Checks which program and arguments an installer's extension selects, and how an argument list
// becomes one Windows command line. The launch tests look only at the returned description and
// start nothing. The empty argument after start links the two parts: it has to survive as a pair
// of quotes, because start takes a first quoted argument as the window title and would otherwise
// take a quoted path for it.
TEST(InstallRoute, ExeAndMsiGoThroughCmdStartWithoutAConsole) {
  // The upper-case extension shows that its case does not matter.
  for (const char* name : {"MySetup2.EXE", "setup.msi"}) {
    const std::filesystem::path path = std::filesystem::path("/tmp/tamvo-update") / name;
    const auto spec = installer_launch(path);
    EXPECT_EQ(spec.program, "cmd");
    EXPECT_EQ(spec.args,
              (std::vector<std::string>{"/C", "start", "", path, "/S", "/UPDATE", "/R"}));
    EXPECT_TRUE(spec.no_console_window);
    EXPECT_EQ(spec.input, os::Stream::Inherit);
    EXPECT_EQ(spec.output, os::Stream::Discard);
    EXPECT_EQ(spec.error, os::Stream::Discard);
  }
}

TEST(InstallRoute, AppImageStartsItselfAndTheRestGoesToXdgOpen) {
  const std::filesystem::path appimage = "/tmp/tamvo-update/T.AppImage";
  const auto direct = installer_launch(appimage);
  EXPECT_EQ(direct.program, appimage);
  EXPECT_TRUE(direct.args.empty());
  EXPECT_FALSE(direct.no_console_window);

  const std::filesystem::path deb = "/tmp/tamvo-update/t.deb";
  const auto opened = installer_launch(deb);
  EXPECT_EQ(opened.program, "xdg-open");
  EXPECT_EQ(opened.args, std::vector<std::string>{deb});
  EXPECT_EQ(opened.input, os::Stream::Inherit);
  EXPECT_EQ(opened.output, os::Stream::Discard);
  EXPECT_EQ(opened.error, os::Stream::Discard);
}

TEST(WindowsCommandLine, QuotesEmptyAndBlankArgumentsOnly) {
  EXPECT_EQ(
      os::windows_command_line({"cmd", "/C", "start", "",
                                R"(C:\Users\A B\AppData\Local\Temp\tamvo-update\MySetup2.EXE)",
                                "/S", "/UPDATE", "/R"}),
      R"(cmd /C start "" "C:\Users\A B\AppData\Local\Temp\tamvo-update\MySetup2.EXE" /S /UPDATE /R)");
  struct Case {
    std::string arg, quoted;
  };
  // A quote is escaped even in an argument that needs no quotes around it. In the last row the one
  // backslash before the quote is doubled and the quote gets its own, which makes three.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", "plain"},
      {"a\tb", "\"a\tb\""},
      {R"(C:\dir\)", R"(C:\dir\)"},           // unquoted: backslashes stay as they are
      {R"(C:\my dir\)", R"("C:\my dir\\")"},  // before the closing quote: doubled
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(a\"b)", R"(a\\\"b)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::windows_command_line({"p", c.arg}), "p " + c.quoted) << c.arg;
  }
}

}  // namespace
}  // namespace tq::update
