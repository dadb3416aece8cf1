// Tests of the .xls reader on workbooks written by python3-xlwt (fixtures/make_xls.py).
#include "import/xls_reader.h"

#include <gtest/gtest.h>

#include "import_fixture.h"

namespace velmora {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Each test gets its own scratch folder for the damaged copies it writes.
class XlsReader : public test::ScratchFolderTest {};

TEST_F(XlsReader, ReadsTheFirstSheetUpToItsLastUsedCell) {
  // The used range runs to the cell in row 7, column F, so row 6 stays as an empty row. Numbers
  // use a comma, and 1E20 and 1E-7 keep exponent form. 2/3 prints 16 significant digits.
  const Table expected = {
      {"Время", "Расход сырья", "Температура", "Давление", "Комментарий", ""},
      {"01.12.2026 8:30:00", "12,5", "-3", "1E20", "норма", ""},
      {"01.12.2026 9:00:15", "0,1", "1234567", "1E-7", "Pump A", ""},
      {"01.12.2026 9:30:00", "0,6666666666666666", "0", "", "", ""},
      {"31.12.2026", "7:05:09", "", "", "", ""},
      {"", "", "", "", "", ""},
      {"", "", "", "", "", "42"},
  };
  EXPECT_EQ(test::Rows(test::Read(test::FixturePath("plant.xls"))), expected);
}

TEST_F(XlsReader, MergedCellsKeepTheirValueInTheFirstCell) {
  // A merged area keeps its value in the first cell only, and the other cells read "".
  const Table expected = {
      {"Установка 1", "", ""},     {"FI-101", "TI-102", "PI-103"}, {"20,25", "21,25", "22,25"},
      {"30,25", "31,25", "32,25"}, {"40,25", "41,25", "42,25"},
  };
  EXPECT_EQ(test::Rows(test::Read(test::FixturePath("merged.xls"))), expected);
}

TEST_F(XlsReader, ASpreadsheetIsReadByWhatItIsWhicheverEndingItHas) {
  // Merged.xls content under an .xlsx name still reads as 5 rows, so the format is taken from the
  // bytes.
  std::filesystem::copy_file(test::FixturePath("merged.xls"), Path("really_xls.xlsx"));
  EXPECT_EQ(test::Read(Path("really_xls.xlsx")).rows, 5);
}

TEST_F(XlsReader, RefusesDamagedFilesWithAClearMessage) {
  // The damaged cases are built from the good fixture: its first 1500 bytes, plain text, its first
  // 512 bytes followed by 4096 zero bytes, a 20-cell limit, and a protected fixture. For the
  // hollow file only a message after the file name is required.
  const std::string good = test::ReadBytes(test::FixturePath("plant.xls"));
  TableLimits few_cells;
  few_cells.maxCells = 20;
  const struct {
    const char* name;
    std::filesystem::path file;
    TableLimits limits;
    const char* message;
  } cases[] = {
      {"truncated", Write("cut.xls", good.substr(0, 1500)), {}, "the workbook is damaged"},
      {"not a workbook", Write("text.xls", "just some text, no workbook"), {}, "not a spreadsheet"},
      {"compound file without a workbook",
       Write("hollow.xls", good.substr(0, 512) + std::string(4096, '\0')),
       {},
       ": "},
      {"more cells than the bound", test::FixturePath("plant.xls"), few_cells,
       "more than the limit of 20 cells"},
      {"password-protected", test::FixturePath("protected.xls"), {}, "the workbook is password-protected"},
  };
  for (const auto& c : cases) {
    const std::string message = test::ReadError(c.file, c.limits);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    // rfind at position 0 checks that the message begins with the path followed by ": ".
    EXPECT_EQ(message.rfind(c.file.string() + ": ", 0), 0u) << c.name << ": " << message;
  }
}

}  // namespace
}  // namespace velmora
