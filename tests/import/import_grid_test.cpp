// Tests of the import window's logic: marking, naming, headers, colours and the closing.
#include "import/import_grid.h"

#include <gtest/gtest.h>

#include "import/column_naming.h"
#include "import/table_load.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// A processor with two MVs and a CV, and the window opened on it with a 4 x 3 table loaded.
class ImportWindow : public ::testing::Test {
 protected:
  // The three variables are added in order, so FIC-101 is number 1, TI-201 is number 2 and FIC-102
  // is number 3. The next one created becomes number 4.
  void SetUp() override {
    for (auto [name, role] :
         {std::pair{"FIC-101", kMV}, std::pair{"TI-201", kCV}, std::pair{"FIC-102", kMV}}) {
      const int n = AddVariable(proc);
      proc.var(n).name = name;
      proc.var(n).role = role;
    }
    s = OpenImport(proc);
    TableData t;
    t.Resize(4, 3);
    const char* cells[4][3] = {
        {"Расход", "Температура", "Уровень"}, {"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) t.Cell(r + 1, c + 1) = cells[r][c];
    // The grid adds a mark row (0) and a name row (1) above the table, and a numbering column 0.
    // Table cell (r, c) therefore shows at grid (r + 1, c).
    TakeTable(s, "/data/plant.xlsx", t, true);
  }

  // Marks column col with the mode's role and answers the naming dialog.
  void MarkAndName(uint8_t mode, int col, int item, const std::string& typed = {}) {
    // PressMarkButton toggles the mode, and pressing the button of the mode in force clears it. It
    // is pressed only when the mode differs.
    if (s.mode != mode) PressMarkButton(s, mode);
    // A click in row 0 marks the column, and nameColumn returns the column when the naming dialog
    // has to open.
    ASSERT_EQ(ClickGrid(s, 0, col).nameColumn, col);
    // Item −1 takes the typed name. Items from 0 up pick from NamingChoices, where 0 is the title
    // cell.
    ASSERT_TRUE(NameColumn(s, col, item, typed));
  }

  // Returns "" when the close succeeds, or the refusal text otherwise.
  std::string Close() { return CloseImport(proc, s.settings, VariablesToCreate(s)); }

  TProcessor proc;
  TXLSImport s;
};

TEST_F(ImportWindow, LoadBuildsTheHeaders) {
  EXPECT_EQ(GridRows(s), 6);
  EXPECT_EQ(GridCols(s), 4);
  EXPECT_EQ(s.statusLabel, "/data/plant.xlsx");
  // Grid row 1 starts with VarN defaults, and column 0 numbers the table rows: grid row r shows r
  // − 1.
  const std::vector<std::string> row1 = {"", "Var1", "Var2", "Var3"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(GridText(s, 1, c), row1[static_cast<std::size_t>(c)]);
  for (int r = 2; r < 6; ++r) EXPECT_EQ(GridText(s, r, 0), std::to_string(r - 1));
  EXPECT_EQ(GridText(s, 2, 2), "Температура");
  EXPECT_EQ(GridText(s, 5, 3), "9");
}

TEST_F(ImportWindow, MarkingButtonsAndTheModeLabel) {
  PressMarkButton(s, kMarkTitle);
  EXPECT_EQ(s.modeLabel, "Выбор заголовка");
  PressMarkButton(s, kMarkCV);
  EXPECT_EQ(s.modeLabel, "Выбор CV");
  // Pressing the active mode's button again clears both the mode and its label. Clicking the mode
  // label does the same.
  PressMarkButton(s, kMarkCV);  // the button of the mode in force
  EXPECT_EQ(s.mode, kMarkNone);
  EXPECT_EQ(s.modeLabel, "");
  PressMarkButton(s, kMarkData);
  ClickModeLabel(s);
  EXPECT_EQ(s.mode, kMarkNone);
}

TEST_F(ImportWindow, TheTitleRowIsUnmarkedByASecondClick) {
  PressMarkButton(s, kMarkTitle);
  // In title mode, a click on grid row 2 makes table row 1 the title row, and its number cell
  // shows "Title:". A second click anywhere on that row, here column 3, unmarks it.
  ClickGrid(s, 2, 1);
  EXPECT_EQ(s.settings.titleRow, 1);
  EXPECT_EQ(GridText(s, 2, 0), "Title:");
  ClickGrid(s, 2, 3);
  EXPECT_EQ(s.settings.titleRow, 0);
  EXPECT_EQ(GridText(s, 2, 0), "1");
}

TEST_F(ImportWindow, MarkingAnotherRowMovesTheMark) {
  PressMarkButton(s, kMarkData);
  // Clicking grid row 4 moves the data mark there from row 3, so dataRow becomes table row 3 and
  // row 3's number comes back.
  ClickGrid(s, 3, 1);
  ClickGrid(s, 4, 1);
  EXPECT_EQ(s.settings.dataRow, 3);
  EXPECT_EQ(GridText(s, 3, 0), "2");
  EXPECT_EQ(GridText(s, 4, 0), "Data:");
  ClickGrid(s, 1, 1);  // the header rows are not table rows
  ClickGrid(s, 0, 1);
  EXPECT_EQ(s.settings.dataRow, 3);
}

TEST_F(ImportWindow, AColumnBoundToATypedNameCreatesOneMVAtClose) {
  // A typed name gives the binding {−1, −1, 1}. At close a new variable number 4 is created, and
  // XLSID, XLSOrder and XLStablI record its index, its Order and table column 1.
  MarkAndName(kMarkMV, 1, -1, "FIC-300");
  EXPECT_EQ(GridText(s, 1, 1), "FIC-300");
  EXPECT_EQ(*BindingOf(s, 1), (XLSBinding{-1, -1, 1}));
  ASSERT_EQ(Close(), "");
  ASSERT_EQ(proc.PVN(), 4);
  EXPECT_EQ(proc.var(4).name, "FIC-300");
  EXPECT_EQ(proc.var(4).role, kMV);
  ASSERT_EQ(proc.XLSvarColN(), 1);
  EXPECT_EQ(proc.XLSID[0], 4);
  EXPECT_EQ(proc.XLSOrder[0], proc.var(4).Order);
  EXPECT_EQ(proc.XLStablI[0], 1);
}

TEST_F(ImportWindow, AColumnBoundToAnExistingMVCreatesNone) {
  PressMarkButton(s, kMarkMV);
  ClickGrid(s, 0, 2);
  const std::vector<NamingChoice> items = NamingChoices(s, 2);
  // Item 2 picks FIC-102, an existing variable, so closing adds no variable and binds index 3.
  ASSERT_EQ(items.size(), 3u);  // the title cell, then the MVs in index order
  EXPECT_EQ(items[1].text, "FIC-101");
  EXPECT_EQ(items[2].text, "FIC-102");
  ASSERT_TRUE(NameColumn(s, 2, 2, {}));
  EXPECT_EQ(GridText(s, 1, 2), "FIC-102");
  ASSERT_EQ(Close(), "");
  EXPECT_EQ(proc.PVN(), 3);
  EXPECT_EQ(proc.XLSID, std::vector<int32_t>{3});
  EXPECT_EQ(proc.XLSOrder, std::vector<int32_t>{proc.var(3).Order});
}

TEST_F(ImportWindow, AColumnNamedAfterItsTitleCell) {
  PressMarkButton(s, kMarkTitle);
  // The title row is marked first, so item 0 is column 3's title cell. The binding's id −2 stands
  // for "named by the title cell", and close creates a DV named after the cell and stores the
  // title row.
  ClickGrid(s, 2, 1);
  MarkAndName(kMarkDV, 3, 0);
  EXPECT_EQ(NamingChoices(s, 3).front().text, "Уровень");
  EXPECT_EQ(BindingOf(s, 3)->id, -2);
  EXPECT_EQ(GridText(s, 1, 3), "Уровень");
  ASSERT_EQ(Close(), "");
  EXPECT_EQ(proc.var(4).name, "Уровень");
  EXPECT_EQ(proc.var(4).role, kDV);
  EXPECT_EQ(proc.XLStitlerow, 1);
}

TEST_F(ImportWindow, AColumnMarkedTwiceLosesItsMarkButKeepsItsBinding) {
  MarkAndName(kMarkCV, 2, -1, "TI-300");
  // A second click in the same mode removes the mark without a dialog but keeps the binding.
  // Marking the column in another mode reuses that one entry, reset to {0, 0, 2} until it is
  // named.
  EXPECT_EQ(ClickGrid(s, 0, 2).nameColumn, 0);  // no dialog the second time
  EXPECT_EQ(GridText(s, 0, 2), "");
  ASSERT_NE(BindingOf(s, 2), nullptr);
  EXPECT_EQ(*BindingOf(s, 2), (XLSBinding{-1, -1, 2}));
  EXPECT_EQ(s.settings.bindings.size(), 1u);
  // Marked again, the same entry is reused and waits for its name.
  PressMarkButton(s, kMarkMV);
  ClickGrid(s, 0, 2);
  EXPECT_EQ(s.settings.bindings.size(), 1u);
  EXPECT_EQ(*BindingOf(s, 2), (XLSBinding{0, 0, 2}));
}

TEST_F(ImportWindow, CancelledOrEmptyNamingChangesNothing) {
  PressMarkButton(s, kMarkMV);
  ClickGrid(s, 0, 1);
  // A blank typed name and an item past the choices both fail, and the entry keeps waiting as {0,
  // 0, 1}.
  EXPECT_FALSE(NameColumn(s, 1, -1, "   "));
  EXPECT_FALSE(NameColumn(s, 1, 7, {}));
  EXPECT_EQ(*BindingOf(s, 1), (XLSBinding{0, 0, 1}));
  ASSERT_EQ(Close(), "");
  EXPECT_EQ(proc.PVN(), 3);  // an entry without a name creates nothing
}

TEST_F(ImportWindow, ReopeningShowsTheBoundVariables) {
  MarkAndName(kMarkMV, 1, -1, "FIC-300");
  // After close, a fresh window rebuilds its headers from the processor's bindings. Row 0 shows
  // the role and row 1 the variable name, while the unbound column 2 keeps "Var2".
  MarkAndName(kMarkCV, 3, 1);  // TI-201
  ASSERT_EQ(Close(), "");
  TXLSImport again = OpenImport(proc);
  TakeTable(again, proc.XLSfileName, s.table, false);
  EXPECT_EQ(GridText(again, 0, 1), "MV");
  EXPECT_EQ(GridText(again, 1, 1), "FIC-300");
  EXPECT_EQ(GridText(again, 0, 3), "CV");
  EXPECT_EQ(GridText(again, 1, 3), "TI-201");
  EXPECT_EQ(GridText(again, 1, 2), "Var2");
}

TEST_F(ImportWindow, AnUpperCaseExtensionIsNotReadAndTheHeadersKeepThePreviousSizes) {
  // The extension check is case-sensitive: ".XLS" is not read, but ".xls" is.
  EXPECT_EQ(TableKindOf("/data/PLANT.XLS"), TableFileKind::NotRead);
  EXPECT_EQ(TableKindOf("/data/plant.xls"), TableFileKind::Spreadsheet);
  EXPECT_EQ(TableKindOf("/data/plant.xlsx"), TableFileKind::Spreadsheet);
  EXPECT_EQ(TableKindOf("/data/plant.txt"), TableFileKind::Text);
  MarkAndName(kMarkMV, 1, -1, "FIC-300");
  // An unread file clears the bindings and the table cells but keeps the grid's size and default
  // headers. It records the file name and leaves loaded false.
  TakeUnreadFile(s, "/data/PLANT.XLS");
  EXPECT_EQ(GridRows(s), 6);
  EXPECT_EQ(GridCols(s), 4);
  EXPECT_EQ(GridText(s, 1, 3), "Var3");
  EXPECT_EQ(GridText(s, 5, 0), "4");
  EXPECT_EQ(GridText(s, 2, 1), "");
  EXPECT_TRUE(s.settings.bindings.empty());
  EXPECT_EQ(s.settings.fileName, "/data/PLANT.XLS");
  EXPECT_FALSE(s.loaded);
}

TEST_F(ImportWindow, AMissingFileClearsTheFlagsOnly) {
  EXPECT_EQ(MissingFileWarning("/x/a.xls"), "Файла /x/a.xls на указанном месте не обнаружено!");
  // Only the fileChosen and loaded flags are cleared, and fileName is kept. With nothing loaded,
  // CellColour gives no colour.
  MarkFileMissing(s);
  EXPECT_FALSE(s.fileChosen);
  EXPECT_FALSE(s.loaded);
  EXPECT_EQ(s.settings.fileName, "/data/plant.xlsx");
  EXPECT_EQ(CellColour(s, 0, 0), std::nullopt);
}

TEST_F(ImportWindow, CellColours) {
  PressMarkButton(s, kMarkTitle);
  ClickGrid(s, 2, 1);
  MarkAndName(kMarkMV, 1, -1, "a");
  MarkAndName(kMarkCV, 2, -1, "b");
  MarkAndName(kMarkDV, 3, -1, "c");
  // Header and numbering cells are grey. MV columns are yellow, CV green and DV blue, and the
  // title row's stronger blue wins over both the column colour and the numbering grey. An unmarked
  // column is white.
  EXPECT_EQ(CellColour(s, 0, 0), (Rgb{208, 208, 208}));
  EXPECT_EQ(CellColour(s, 4, 0), (Rgb{208, 208, 208}));
  EXPECT_EQ(CellColour(s, 4, 1), (Rgb{255, 255, 224}));
  EXPECT_EQ(CellColour(s, 4, 2), (Rgb{224, 255, 224}));
  EXPECT_EQ(CellColour(s, 1, 3), (Rgb{224, 224, 255}));
  EXPECT_EQ(CellColour(s, 2, 2), (Rgb{176, 176, 255}));  // the title row wins
  EXPECT_EQ(CellColour(s, 2, 0), (Rgb{176, 176, 255}));
  ClickGrid(s, 0, 3);  // DV again: unmarked
  EXPECT_EQ(CellColour(s, 4, 3), (Rgb{255, 255, 255}));
}

TEST_F(ImportWindow, ClosingRefusesWhatDoesNotFitAndChangesNothing) {
  while (proc.PVN() < kMaxVariables - 1) AddVariable(proc);
  MarkAndName(kMarkMV, 1, -1, "a");
  MarkAndName(kMarkMV, 2, -1, "b");
  const std::string refusal = Close();
  EXPECT_NE(refusal.find("Нельзя создать 2 новых переменных"), std::string::npos) << refusal;
  EXPECT_EQ(proc.PVN(), kMaxVariables - 1);
  EXPECT_EQ(proc.XLSvarColN(), 0);
  EXPECT_FALSE(proc.HasXLSfile);
}

TEST_F(ImportWindow, EntriesFollowTheirVariablesByOrder) {
  // Bindings follow variables by Order, not by index: after number 1 is removed, FIC-102 moves
  // from 3 to 2, and XLSID follows it.
  MarkAndName(kMarkMV, 1, 2);  // FIC-102, number 3
  RemoveVariable(proc, 1);     // FIC-102 becomes number 2
  ASSERT_EQ(Close(), "");
  EXPECT_EQ(proc.XLSID, std::vector<int32_t>{2});
  EXPECT_EQ(proc.var(2).name, "FIC-102");
}

TEST_F(ImportWindow, TheBindingListHoldsAHundredColumns) {
  TableData wide;
  // The table is one column wider than kMaxXLSColumns. The first 100 marks each ask for a name,
  // while the 101st is refused with an error and leaves its mark cell empty.
  wide.Resize(1, kMaxXLSColumns + 1);
  TakeTable(s, "/data/wide.txt", wide, true);
  PressMarkButton(s, kMarkCV);
  for (int c = 1; c <= kMaxXLSColumns; ++c) ASSERT_EQ(ClickGrid(s, 0, c).nameColumn, c);
  const ClickResult last = ClickGrid(s, 0, kMaxXLSColumns + 1);
  EXPECT_EQ(last.nameColumn, 0);
  EXPECT_EQ(last.error, "Можно связать не более 100 столбцов!");
  EXPECT_EQ(GridText(s, 0, kMaxXLSColumns + 1), "");
}

}  // namespace
}  // namespace velmora
