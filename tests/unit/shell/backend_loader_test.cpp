/*
 * Checks that the backend loader refuses a relative path, a missing file, an unrelated library and
 * a backend from another build, each with its own message.
 */
#include <gtest/gtest.h>

#include "platform/shell/backend_loader.h"

namespace tq::shell {
namespace {

TEST(BackendLoaderTest, OnlyOurLibraryByAbsolutePath) {
  struct Case {
    const char* path;
    // Only this fragment is searched for, so the rest of the message may vary.
    const char* says;
  } cases[] = {
      {"libtessolin-shell.so", "is not absolute"},
      {"/nonexistent/libtessolin-shell.so", "cannot load the window-shell library"},
      {"/lib/x86_64-linux-gnu/libz.so.1", "is not a window-shell library of this program"},
      {TQ_FOREIGN_BACKEND, "comes from another build"},
  };
  for (const Case& c : cases) {
    auto loaded = load_gtk_backend(c.path);
    ASSERT_FALSE(loaded) << c.path;
    EXPECT_NE(loaded.error().find(c.says), std::string::npos) << loaded.error();
  }
}

}  // namespace
}  // namespace tq::shell
