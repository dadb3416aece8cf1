// The table import window's logic: the grid it shows, marking rows and columns, binding columns to
// variables and the closing that creates the new variables. Plain records, no screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/table_data.h"
#include "model/processor_record.h"

namespace velmora {

inline constexpr std::string_view kImportWindowCaption = "Таблица значений переменных";
inline constexpr std::string_view kImportStatusBar = "Параметры задаются щелчками по таблице";
inline constexpr std::string_view kTitleMark = "Title:";
inline constexpr std::string_view kDataMark = "Data:";

// Marking modes: what a click on the grid does.
enum : uint8_t { kMarkNone = 0, kMarkTitle = 1, kMarkData = 2, kMarkMV = 3, kMarkDV = 4, kMarkCV = 5 };

// Captions of the marking buttons and the mode label's texts, by mode (index 0 unused).
inline constexpr std::string_view kMarkButtons[] = {
    "", "строку с заголовком", "первую строку с данными", "MV", "DV", "CV"};
inline constexpr std::string_view kModeLabels[] = {
    "", "Выбор заголовка", "Выбор первой строки с данными", "Выбор MV", "Выбор DV", "Выбор CV"};

// One binding entry: the variable's number (>0 an existing variable, 0 none yet, -1 a new variable
// named as typed, -2 a new variable named after the column's title cell), its Order, the column.
struct XLSBinding {
  int32_t id = 0;
  int32_t order = 0;
  int32_t col = 0;
  bool operator==(const XLSBinding&) const = default;
};

// A processor's table-import settings, as the project file keeps them.
struct XLSSettings {
  std::string fileName;
  bool hasFile = false;
  int32_t rows = 0, cols = 0, titleRow = 0, dataRow = 0;
  std::vector<XLSBinding> bindings;  // at most kMaxXLSColumns
};

// A variable of the processor as the window knows it.
struct XLSVarInfo {
  int index = 0;
  int32_t Order = 0;
  std::string name;
  uint8_t role = 0;
};

// The window's state while it is open. The processor itself changes only at the closing.
struct TXLSImport {
  XLSSettings settings;
  std::vector<XLSVarInfo> vars;  // the processor's variables, in index order
  int varCapacityLeft = 0;       // how many more variables the processor takes

  uint8_t mode = kMarkNone;
  bool fileChosen = false;
  bool loaded = false;
  std::string statusLabel;  // the file name, or the loading notice
  std::string modeLabel;

  TableData table;                    // table row r, column c at Cell(r, c)
  std::vector<std::string> roleRow;   // grid row 0 by grid column
  std::vector<std::string> nameRow;   // grid row 1 by grid column
  std::vector<std::string> rowLabel;  // grid column 0 by grid row
};

// The window opened on a processor: its settings and variables, the grid empty.
TXLSImport OpenImport(const TProcessor& proc);

// Grid size and texts: rows XLSrows + 2, columns XLScols + 1 (see the grid layout of the window:
// row 0 role marks, row 1 bound names, rows 2.. the table; column 0 row numbers and marks).
int GridRows(const TXLSImport& s);
int GridCols(const TXLSImport& s);
std::string_view GridText(const TXLSImport& s, int row, int col);

// A colour of the grid (red, green, blue).
struct Rgb {
  uint8_t r = 255, g = 255, b = 255;
  bool operator==(const Rgb&) const = default;
};
// The background of a grid cell; nothing while no file is chosen (the grid's own look).
std::optional<Rgb> CellColour(const TXLSImport& s, int row, int col);

// A file read: `file` becomes the file name (a new choice, `newChoice`, also empties the binding
// list), the table and its size are taken, and the headers rebuilt.
void TakeTable(TXLSImport& s, const std::string& file, TableData table, bool newChoice);
// A new choice whose name the window does not read (an ending other than "txt", "xls", "xlsx"): the
// name is kept and the binding list emptied, nothing is read and the headers keep the sizes before.
void TakeUnreadFile(TXLSImport& s, const std::string& file);
// The file is missing: both flags cleared, nothing else changes.
void MarkFileMissing(TXLSImport& s);

// A marking button: sets its mode, or returns to no mode when it is the mode in force.
void PressMarkButton(TXLSImport& s, uint8_t mode);
// A click on the mode label.
void ClickModeLabel(TXLSImport& s);

// What a click on the grid asks for next.
struct ClickResult {
  int nameColumn = 0;  // >0: open the naming dialog for this column
  std::string error;   // a refusal to show the person
};
// A click on grid cell (row, col), acting by the mode: marks or unmarks the title or first data
// row (table rows only), marks or unmarks a column (not column 0) and asks for its name.
ClickResult ClickGrid(TXLSImport& s, int row, int col);

// The binding entry of column col (the last one when there are several), or null.
XLSBinding* BindingOf(TXLSImport& s, int col);
const XLSBinding* BindingOf(const TXLSImport& s, int col);

// A variable the closing creates.
struct NewVariable {
  int col = 0;
  std::string name;
  uint8_t role = 0;
};
// For every column 1..XLScols whose binding entry names a new variable: its name from grid row 1
// (cut to 30 characters) and its role from row 0 ("MV", "DV", "CV" in any case; else POV).
std::vector<NewVariable> VariablesToCreate(const TXLSImport& s);

// The closing, on the processor: refuses (returns the reason, changes nothing) when the new
// variables do not fit; otherwise creates them, gives their entries the new numbers and Orders,
// brings entries of existing variables to their current numbers (by Order) and stores the
// settings in the processor. Returns an empty text on success.
std::string CloseImport(TProcessor& proc, XLSSettings settings, const std::vector<NewVariable>& create);

}  // namespace velmora
