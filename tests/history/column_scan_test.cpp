// Tests of the column scan in parts: any cut of the file gives what one pass gives.
#include "history/column_scan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace velmora {
namespace {

using namespace testing_archive;

class ColumnScanTest : public ArchiveTest {
 protected:
  // 500 rows of three numbers; every 37th row has a cell too few, every 53rd a time that does not
  // read, every 11th a text where B's number would be, and one line is empty.
  fs::path Archive() {
    std::string text = "SystemTime;U.name ;U.A;U.B;\r\n";
    for (int i = 0; i < 500; ++i) {
      const std::string time = i % 53 == 0 ? "yesterday" : fmt::format("12.12.2026/9:{:02}:{:02}", i / 60, i % 60);
      const std::string b = i % 11 == 0 ? "off" : fmt::format("{},5", -i);
      if (i % 37 == 0)
        text += fmt::format("{};U;{};\r\n", time, i);
      else
        text += fmt::format("{};U;{};{};\r\n", time, i, b);
      if (i == 250) text += "\r\n";
    }
    const fs::path file = dir_ / "parts.arc";
    WriteBytes(file, text);
    return file;
  }
};

TEST_F(ColumnScanTest, PartsGiveWhatOnePassGives) {
  const fs::path file = Archive();
  ColumnScan whole(file, 1);
  const std::vector<int> columns = {whole.header().Find("U.B"), 0, whole.header().Find("U.A")};
  const auto expected = whole.Points(columns);
  ASSERT_EQ(expected[2].size(), static_cast<std::size_t>(whole.report().rows));
  ASSERT_GT(whole.report().skipped, 10);
  ASSERT_TRUE(expected[1].empty());

  for (unsigned parts : {2u, 3u, 4u, 7u}) {
    SCOPED_TRACE(parts);
    ColumnScan scan(file, parts, 64);
    const auto got = scan.Points(columns);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
      ASSERT_EQ(got[c].size(), expected[c].size()) << c;
      for (std::size_t k = 0; k < got[c].size(); ++k) {
        EXPECT_EQ(got[c][k].time, expected[c][k].time);
        EXPECT_EQ(got[c][k].value, expected[c][k].value);
      }
    }
    EXPECT_EQ(scan.report().rows, whole.report().rows);
    EXPECT_EQ(scan.report().skipped, whole.report().skipped);
    EXPECT_EQ(scan.report().Summary(), whole.report().Summary());
  }
}

TEST_F(ColumnScanTest, HeaderLongerThanAShareKeepsOnePart) {
  std::string header = "SystemTime;U.name ;U.A;";
  for (int i = 0; i < 200; ++i) header += fmt::format("U.X{};", i);
  std::string text = header + "\r\n";
  for (int i = 0; i < 20; ++i) {
    text += fmt::format("12.12.2026/9:00:{:02};U;{};", i, i);
    for (int k = 0; k < 200; ++k) text += ";";
    text += "\r\n";
  }
  const fs::path file = dir_ / "wide.arc";
  WriteBytes(file, text);
  ColumnScan scan(file, 4, 16);
  ASSERT_TRUE(scan.header().valid());
  const auto points = scan.Points({scan.header().Find("U.A")});
  ASSERT_EQ(points[0].size(), 20u);
  EXPECT_EQ(points[0][19].value, 19);
  EXPECT_EQ(scan.report().skipped, 0);
}

}  // namespace
}  // namespace velmora
