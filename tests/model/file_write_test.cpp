// Tests of the file-writing helper: whole appends and replacements when the disk fills up.
#include "model/file_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/scratch_dir.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileWriteTest : public ::testing::Test {
 protected:
  void TearDown() override { file_space::SetLimit(std::nullopt); }
  test::ScratchDir scratch_{"file-write"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(FileWriteTest, AppendsAreWholeOrAbsentWhenTheDiskFills) {
  const fs::path f = dir_ / "a.arc";
  CreateEmptyFile(f);
  file_space::SetLimit(25);
  auto size = AppendWhole(f, "0123456789\n", 0);
  ASSERT_TRUE(size);
  size = AppendWhole(f, "abcdefghij\n", *size);
  ASSERT_TRUE(size);
  // Only three bytes are left: the row is cut back, and its space given back.
  try {
    AppendWhole(f, "ABCDEFGHIJ\n", *size);
    FAIL() << "a full disk must refuse the row";
  } catch (const FileWriteError& e) {
    EXPECT_EQ(e.error(), ENOSPC);
  }
  EXPECT_EQ(Read(f), "0123456789\nabcdefghij\n");
  EXPECT_EQ(file_space::Left(), 3);
  // Space freed: writing goes on.
  file_space::SetLimit(100);
  EXPECT_EQ(AppendWhole(f, "ABCDEFGHIJ\n", *size), 33);
  // A file not as the caller left it is not written.
  EXPECT_FALSE(AppendWhole(f, "x", 5));
  EXPECT_FALSE(AppendWhole(dir_ / "missing", "x", 0));
}

TEST_F(FileWriteTest, AReplacementThatFailsLeavesTheOldFileAndNoTemporary) {
  const fs::path f = dir_ / "p.flt";
  ReplaceFile(f, "old contents");
  file_space::SetLimit(4);
  EXPECT_THROWS_MESSAGE(ReplaceFile(f, "new contents, longer"), FileWriteError,
                        R"(^cannot write .*/\.p\.flt\.tmp[^/]*: No space left on device$)");
  EXPECT_EQ(Read(f), "old contents");
  EXPECT_EQ(file_space::Left(), 4);
  file_space::SetLimit(std::nullopt);
  EXPECT_EQ(ReplaceFile(f, "new"), 3);
  EXPECT_EQ(Read(f), "new");
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST_F(FileWriteTest, AppendToFileCreatesAndAddsWholeLines) {
  const fs::path f = dir_ / "applog.log";
  AppendToFile(f, "one\r\n");
  file_space::SetLimit(2);
  EXPECT_THROWS_MESSAGE(AppendToFile(f, "two\r\n"), FileWriteError,
                        R"(^cannot write to .*applog\.log: No space left on device$)");
  file_space::SetLimit(std::nullopt);
  AppendToFile(f, "two\r\n");
  EXPECT_EQ(Read(f), "one\r\ntwo\r\n");
}

}  // namespace
}  // namespace velmora
