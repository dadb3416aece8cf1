// ScratchDir: a new empty folder for each, gone with all it holds, even when a test locked a folder inside.
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace velmora::test {
namespace {

namespace fs = std::filesystem;

// Both folders are made with the same label, so only the random suffix can tell them apart; the
// checks below rely on that.
TEST(ScratchDirTest, EachIsNewAndEmptyAndGoesWithWhatItHolds) {
  fs::path first, second;
  {
    ScratchDir a("scratch"), b("scratch");
    first = a.path();
    second = b.path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_EQ(first.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(first.filename().string().rfind("velmora-scratch-", 0), 0u) << first;

    // The explicit length 7 keeps the null byte inside the text, so the read-back checks that
    // Write copies by size rather than stopping at the first null.
    const fs::path file = a.Write("sub.txt", std::string("one\0two", 7));
    EXPECT_EQ(file, a / "sub.txt");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("one\0two", 7));
    fs::create_directories(a / "locked" / "inner");
    std::ofstream(a / "locked" / "inner" / "f") << "x";
    // The inner folder gets no permissions and its parent only read and execute, so removal works
    // only because the destructor adds owner permissions to each folder first.
    fs::permissions(a / "locked" / "inner", fs::perms::none);
    fs::permissions(a / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  }
  // Both destructors have run at the closing brace.
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
}  // namespace velmora::test
