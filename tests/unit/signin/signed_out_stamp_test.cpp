/*
 * Tests the signed-out stamp, a small text file named signed-out-at that holds one signed decimal
 * number. The reader gives 0 for a missing file, a link or text it cannot take as a number, so its
 * result does not tell these from a stored 0.
 */
#include "shared-signin/src/signed_out_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace tq::signin {
namespace {

// The unnamed stream closes with the statement, so the bytes can be read as soon as this returns;
// binary mode keeps line ends as given.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ReadSignedOutAt, ParsesOnlyASignedDecimal) {
  // White space around the number is trimmed, including Unicode kinds, but the rest must be one
  // number: "5 6" gives 0. A value one above the 64-bit range also gives 0 and is not clamped.
  const std::pair<std::string, std::int64_t> cases[] = {
      {" 1700000000000\r\n", 1700000000000},
      {"+5", 5},
      {"-5", -5},
      {"9223372036854775807\n", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"5 6", 0},
      {"", 0},
      {"+", 0},
      {"0x10", 0},
      {"+-5", 0},
      {"9223372036854775808", 0},
      {"12\xff", 0},
      {"\xe3\x80\x80" "42\xc2\xa0", 42},
  };
  testing::TempFolder dir;
  for (const auto& [content, expected] : cases) {
    write_file(dir / "signed-out-at", content);
    EXPECT_EQ(read_signed_out_at(dir.path()), expected) << content;
  }
}

TEST(ReadSignedOutAt, MissingOrUnsafeReadsZero) {
  testing::TempFolder dir;
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);
  EXPECT_EQ(read_signed_out_at(dir / "absent"), 0);
  // A stamp that is a link to some other file is not followed.
  write_file(dir / "elsewhere", "77\n");
  // Had the link been followed, the result would be 77.
  std::filesystem::create_symlink(dir / "elsewhere", dir / "signed-out-at");
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);
}

TEST(WriteSignedOutAt, WritesDigitsAndNewlineAsOwnerOnlyFile) {
  testing::TempFolder dir;
  write_signed_out_at(dir.path(), -12);
  std::ifstream in(dir / "signed-out-at", std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, "-12\n");
  struct stat st{};
  ASSERT_EQ(::stat((dir / "signed-out-at").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The second write must replace the first. Had it been appended, the file would hold two numbers
  // and read as 0.
  write_signed_out_at(dir.path(), 1700000000001);
  EXPECT_EQ(read_signed_out_at(dir.path()), 1700000000001);
}

}  // namespace
}  // namespace tq::signin
