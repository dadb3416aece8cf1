// Tests of the .xlsx reader on workbooks written by libxlsxwriter, and on damaged and hostile packages.
#include "import/xlsx_reader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include "import_fixture.h"

namespace velmora {
namespace {

using Table = std::vector<std::vector<std::string>>;

class XlsxReader : public test::ScratchFolderTest {
 protected:
  // A package of the given parts, written with libzip (for hand-made and hostile workbooks).
  std::filesystem::path Package(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& parts) {
    const auto path = Path(name);
    int err = 0;
    // ZIP_TRUNCATE empties an existing archive, so each call writes only the parts given.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [part, text] : parts) {
      // With freep 0, libzip neither copies nor frees the buffer. The parts' strings must
      // therefore stay alive until zip_close, which is when the data is written.
      zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
      zip_file_add(z, part.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    // zip_close writes the archive, and a non-zero result means the file was not written.
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }

  // The smallest workbook around the given sheet XML.
  std::filesystem::path Workbook(const std::string& name, const std::string& sheet_xml,
                                 const std::string& extra_part = {}, const std::string& extra_text = {}) {
    // These are the least parts a reader needs to reach a sheet: the workbook lists sheet "A" with
    // r:id rId1, and the relationships file maps rId1 to worksheets/a.xml, relative to xl/.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"xl/workbook.xml",
         R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/a.xml"/></Relationships>)"},
        {"xl/worksheets/a.xml", sheet_xml}};
    // The optional extra part lets a test add, for example, a shared-strings part of any size.
    if (!extra_part.empty()) parts.emplace_back(extra_part, extra_text);
    return Package(name, parts);
  }
  std::string sheets_text_;
};

// A workbook with every kind of cell a person types, written by libxlsxwriter.
void WritePlantBook(const std::string& file, bool constant_memory) {
  lxw_workbook_options options = {};
  options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;  // inline strings instead of shared ones
  lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Данные");
  lxw_worksheet* other = workbook_add_worksheet(book, "Прочее");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_format* time = workbook_add_format(book);
  format_set_num_format(time, "hh:mm:ss");
  lxw_format* stamp = workbook_add_format(book);
  format_set_num_format(stamp, "dd.mm.yyyy hh:mm");
  lxw_format* builtin_date = workbook_add_format(book);
  // Index 14 is a built-in date format with no code text, so the reader has to tell the kind from
  // the id.
  format_set_num_format_index(builtin_date, 14);
  lxw_format* money = workbook_add_format(book);
  // Quoted currency text makes this a plain-number format, so -0.1 reads as "-0,1" with no
  // currency.
  format_set_num_format(money, "#,##0.00 \"руб.\"");
  lxw_format* bordered = workbook_add_format(book);
  format_set_border(bordered, LXW_BORDER_THIN);

  worksheet_write_string(sheet, 0, 0, "Время", nullptr);
  worksheet_write_string(sheet, 0, 1, "Расход сырья", nullptr);
  worksheet_write_string(sheet, 0, 2, "Флаг", nullptr);
  worksheet_write_string(sheet, 0, 3, "Сумма", nullptr);
  lxw_datetime dt = {2026, 12, 1, 8, 30, 0};
  // A date-and-time format gives "01.12.2026 8:30:00".
  worksheet_write_datetime(sheet, 1, 0, &dt, stamp);
  worksheet_write_number(sheet, 1, 1, 12.5, nullptr);
  // Booleans read as ИСТИНА and ЛОЖЬ.
  worksheet_write_boolean(sheet, 1, 2, 1, nullptr);
  // The formula is stored with its cached result, 25, and the reader shows that cached value.
  worksheet_write_formula_num(sheet, 1, 3, "=B2*2", nullptr, 25);
  lxw_datetime d = {2026, 12, 31, 0, 0, 0};
  worksheet_write_datetime(sheet, 2, 0, &d, date);
  worksheet_write_number(sheet, 2, 1, -0.1, money);
  worksheet_write_boolean(sheet, 2, 2, 0, nullptr);
  worksheet_write_formula_num(sheet, 2, 3, "=B3*2", nullptr, -0.2);
  // 25509 s = 7 h 5 min 9 s, which reads as "7:05:09".
  worksheet_write_number(sheet, 3, 0, 25509.0 / 86400.0, time);
  worksheet_write_number(sheet, 3, 1, 46387, builtin_date);
  // Row 5 left out; a sparse row 7 reaching column F; formatted blanks past it do not count.
  worksheet_write_number(sheet, 6, 5, 1e20, nullptr);
  // A blank that has only a border does not widen the used range, which stays 7 rows by 6 columns.
  worksheet_write_blank(sheet, 9, 9, bordered);
  // Only the first sheet is read, so this cell must not appear.
  worksheet_write_string(other, 20, 20, "не импортируется", nullptr);
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
}

const Table kPlantRows = {
    {"Время", "Расход сырья", "Флаг", "Сумма", "", ""},
    {"01.12.2026 8:30:00", "12,5", "ИСТИНА", "25", "", ""},
    {"31.12.2026", "-0,1", "ЛОЖЬ", "-0,2", "", ""},
    {"7:05:09", "31.12.2026", "", "", "", ""},
    {"", "", "", "", "", ""},
    {"", "", "", "", "", ""},
    {"", "", "", "", "", "1E20"},
};

TEST_F(XlsxReader, ReadsEveryCellKindOfAWrittenWorkbook) {
  // Shared and inline string storage must give the same table.
  for (const bool constant_memory : {false, true}) {
    const auto file = Path(constant_memory ? "inline.xlsx" : "shared.xlsx");
    WritePlantBook(file.string(), constant_memory);
    EXPECT_EQ(test::Rows(test::Read(file)), kPlantRows)
        << (constant_memory ? "inline strings" : "shared strings");
  }
}

TEST_F(XlsxReader, MergedAreaAnchoredInAValueCountsWhole) {
  const auto file = Path("merged.xlsx");
  lxw_workbook* book = workbook_new(file.c_str());
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  // A merged range holding a value widens the range to its last column, D.
  worksheet_merge_range(sheet, 0, 0, 0, 3, "Установка 1", nullptr);
  worksheet_write_number(sheet, 1, 0, 1, nullptr);
  // The empty merged area in rows 4–5 adds no rows, so the table ends at row 2.
  worksheet_merge_range(sheet, 3, 0, 4, 1, "", nullptr);  // merged but empty: not used
  ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
  EXPECT_EQ(test::Rows(test::Read(file)), (Table{{"Установка 1", "", "", ""}, {"1", "", "", ""}}));
}

TEST_F(XlsxReader, ReadsHandWrittenSheetsWithPrefixesAndMissingReferences) {
  // The sheet uses an x: prefix throughout. Cells without r follow the previous cell, and row
  // r="3" skips row 2. Inline-string runs are joined, an error cell keeps its text, and a t="d"
  // ISO stamp is rewritten. The entity in t="str" is decoded, and a formula with no cached value
  // adds no column.
  const std::string sheet =
      R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>)"
      R"(<x:row><x:c t="inlineStr"><x:is><x:r><x:t>Те</x:t></x:r><x:r><x:t>кст</x:t></x:r></x:is></x:c>)"
      R"(<x:c><x:v>3.5</x:v></x:c><x:c t="e"><x:v>#DIV/0!</x:v></x:c></x:row>)"
      R"(<x:row r="3"><x:c r="B3" t="d"><x:v>2026-12-01T08:30:00</x:v></x:c><x:c t="str"><x:v>a&amp;b</x:v></x:c>)"
      R"(<x:c r="E3"><x:f>SUM(A1)</x:f></x:c></x:row>)"
      R"(</x:sheetData></x:worksheet>)";
  const auto file = Workbook("hand.xlsx", sheet);
  EXPECT_EQ(test::Rows(test::Read(file)),
            (Table{{"Текст", "3,5", "#DIV/0!"}, {"", "", ""}, {"", "01.12.2026 8:30:00", "a&b"}}));
}

TEST_F(XlsxReader, RefusesBrokenAndHostileFilesWithAClearMessage) {
  WritePlantBook(Path("good.xlsx").string(), false);
  // The bad files are built from a good workbook: half of its bytes, a zip signature with junk, a
  // zip without xl/workbook.xml, unclosed XML, a sheet over the unpack limit, the good book under
  // a 10-cell limit, and a protected file.
  const std::string good = test::ReadBytes(Path("good.xlsx"));
  const std::string big_sheet =
      "<worksheet><sheetData>" + std::string(4 << 20, ' ') + "</sheetData></worksheet>";
  TableLimits small;
  small.maxUncompressedBytes = 1 << 20;
  TableLimits few_cells;
  few_cells.maxCells = 10;
  const struct {
    const char* name;
    std::filesystem::path file;
    TableLimits limits;
    const char* message;
  } cases[] = {
      {"truncated",
       Write("cut.xlsx", good.substr(0, good.size() / 2)),
       {},
       "not an .xlsx workbook (not a readable zip archive"},
      {"not a zip", Write("text.xlsx", "PK\x03\x04 this is no archive"), {}, "not an .xlsx workbook"},
      {"no workbook part",
       Package("empty.xlsx", {{"readme.txt", "x"}}),
       {},
       "not an .xlsx workbook (it has no xl/workbook.xml)"},
      {"malformed sheet", Workbook("bad.xlsx", "<worksheet><sheetData><row>"), {}, "is not well-formed XML"},
      {"unpacks past the bound", Workbook("bomb.xlsx", big_sheet), small,
       "the workbook unpacks to more than the limit of 1048576 bytes"},
      {"more cells than the bound", Path("good.xlsx"), few_cells,
       "more than the limit of 10 cells"},
      {"password-protected",
       Write("locked.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0') +
                                std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)),
       {},
       "the workbook is password-protected"},
  };
  for (const auto& c : cases) {
    const std::string message = test::ReadError(c.file, c.limits);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    // Every message has to begin with the path of the file it is about.
    EXPECT_EQ(message.rfind(c.file.string(), 0), 0u) << c.name << ": the message names the file";
  }
}

TEST_F(XlsxReader, AZipBombIsStoppedEarly) {
  // 24 MB of zeros packs into a few dozen kilobytes; the reader stops at the bound, not at the end.
  const std::string zeros(24 << 20, '0');
  const auto file =
      Workbook("zeros.xlsx", "<worksheet><sheetData/></worksheet>", "xl/sharedStrings.xml", zeros);
  // Checks that the packed file stays under 1 MiB, so that only the unpacked size can trip the
  // bound.
  EXPECT_LT(std::filesystem::file_size(file), 1u << 20);
  TableLimits limits;
  limits.maxUncompressedBytes = 4 << 20;
  EXPECT_NE(test::ReadError(file, limits).find("unpacks to more than the limit of 4194304 bytes"),
            std::string::npos);
}

}  // namespace
}  // namespace velmora
