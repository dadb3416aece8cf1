// Marking, binding, grid texts and colours of the import window, and the closing.
#include "import/import_grid.h"

#include <fmt/format.h>

#include "model/coded_values.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// VariablesToCreate cuts new variable names to this many characters.
constexpr std::size_t kNameLimit = 30;
constexpr std::size_t kFileNameLimit = 255;

// These are the texts written into grid row 0 by the three column-marking modes. Any other mode
// gives an empty text.
std::string_view RoleMark(uint8_t mode) {
  switch (mode) {
    case kMarkMV:
      return "MV";
    case kMarkDV:
      return "DV";
    case kMarkCV:
      return "CV";
    default:
      return "";
  }
}

// The mark is lowercased before comparing, so "Mv" counts as MV. An empty or unknown mark gives
// POV.
uint8_t RoleOfMark(std::string_view mark) {
  const std::string m = LowerAscii(mark);
  if (m == "mv") return kMV;
  if (m == "dv") return kDV;
  if (m == "cv") return kCV;
  return kPOV;
}

const XLSVarInfo* VarByIndex(const TXLSImport& s, int index) {
  for (const auto& v : s.vars)
    if (v.index == index) return &v;
  return nullptr;
}

// Rebuilds rows 0 and 1 and column 0 from the sizes, the marked rows and the binding entries.
void RebuildHeaders(TXLSImport& s) {
  const int rows = GridRows(s), cols = GridCols(s);
  // All three header arrays are recreated, so marks that exist only in roleRow are dropped. Only
  // entries bound to a known variable get their mark and name back.
  s.roleRow.assign(static_cast<std::size_t>(cols), std::string());
  s.nameRow.assign(static_cast<std::size_t>(cols), std::string());
  s.rowLabel.assign(static_cast<std::size_t>(rows), std::string());
  for (int j = 1; j < cols; ++j) s.nameRow[static_cast<std::size_t>(j)] = "Var" + std::to_string(j);
  // Table rows are numbered from 1: grid row 2 shows "1".
  for (int i = 2; i < rows; ++i) s.rowLabel[static_cast<std::size_t>(i)] = std::to_string(i - 1);
  s.mode = kMarkNone;
  s.modeLabel.clear();
  const int title = s.settings.titleRow + 1, data = s.settings.dataRow + 1;
  // A field of 0 means the row is unmarked. Grid row r shows table row r - 1, so titleRow 3 labels
  // grid row 4.
  if (s.settings.titleRow > 0 && title < rows) s.rowLabel[static_cast<std::size_t>(title)] = kTitleMark;
  if (s.settings.dataRow > 0 && data < rows) s.rowLabel[static_cast<std::size_t>(data)] = kDataMark;
  for (const XLSBinding& b : s.settings.bindings) {
    // Indexes start at 1, so ids 0, -1 and -2 find no variable. Such columns keep "VarN" and an
    // empty mark.
    const XLSVarInfo* v = VarByIndex(s, b.id);
    if (!v || b.col < 1 || b.col >= cols) continue;  // no variable yet, or a column the table lacks
    s.roleRow[static_cast<std::size_t>(b.col)] = RoleText(v->role);
    s.nameRow[static_cast<std::size_t>(b.col)] = v->name;
  }
}

// field holds a table row (grid row minus 1), with 0 meaning none. For example, with field 3,
// clicking grid row 4 unmarks it. Clicking grid row 6 instead renumbers grid row 4 as "3", sets
// field to 5 and labels row 6.
void MarkRow(TXLSImport& s, int32_t& field, std::string_view mark, int r) {
  auto number_back = [&](int row) {
    if (row >= 2 && row < GridRows(s)) s.rowLabel[static_cast<std::size_t>(row)] = std::to_string(row - 1);
  };
  if (r == field + 1) {
    number_back(r);
    field = 0;
    return;
  }
  if (field > 0) number_back(field + 1);
  field = r - 1;
  s.rowLabel[static_cast<std::size_t>(r)] = mark;
}

}  // namespace

TXLSImport OpenImport(const TProcessor& proc) {
  TXLSImport s;
  s.settings.fileName = proc.XLSfileName;
  s.settings.hasFile = proc.HasXLSfile;
  s.settings.rows = proc.XLSrows;
  s.settings.cols = proc.XLScols;
  s.settings.titleRow = proc.XLStitlerow;
  s.settings.dataRow = proc.XLSDataRow;
  // XLSID, XLSOrder and XLStablI are parallel arrays of XLSvarColN entries; each index k becomes
  // one binding.
  for (int k = 0; k < proc.XLSvarColN(); ++k)
    s.settings.bindings.push_back({proc.XLSID[static_cast<std::size_t>(k)],
                                   proc.XLSOrder[static_cast<std::size_t>(k)],
                                   proc.XLStablI[static_cast<std::size_t>(k)]});
  for (int i = 1; i <= proc.PVN(); ++i)
    s.vars.push_back({i, proc.var(i).Order, proc.var(i).name, proc.var(i).role});
  // This count is set here, but neither ClickGrid nor NameColumn reads it; CloseImport checks the
  // limit against the processor.
  s.varCapacityLeft = kMaxVariables - proc.PVN();
  RebuildHeaders(s);
  return s;
}

// Negative sizes count as 0, so the grid always has the two header rows and column 0.
int GridRows(const TXLSImport& s) { return std::max(0, s.settings.rows) + 2; }
int GridCols(const TXLSImport& s) { return std::max(0, s.settings.cols) + 1; }

std::string_view GridText(const TXLSImport& s, int row, int col) {
  if (row < 0 || col < 0 || row >= GridRows(s) || col >= GridCols(s)) return {};
  const auto c = static_cast<std::size_t>(col);
  if (row == 0) return c < s.roleRow.size() ? std::string_view(s.roleRow[c]) : std::string_view();
  if (row == 1) return c < s.nameRow.size() ? std::string_view(s.nameRow[c]) : std::string_view();
  if (col == 0) {
    const auto r = static_cast<std::size_t>(row);
    return r < s.rowLabel.size() ? std::string_view(s.rowLabel[r]) : std::string_view();
  }
  // This returns empty past the table's size. That happens after TakeUnreadFile, which keeps the
  // old sizes but empties the table.
  if (row - 1 > s.table.rows || col > s.table.cols) return {};
  return s.table.Cell(row - 1, col);
}

std::optional<Rgb> CellColour(const TXLSImport& s, int row, int col) {
  if (!s.fileChosen) return std::nullopt;
  // A row marked as the title is coloured before any column colour, so it wins over the column
  // marks.
  if (GridText(s, row, 0) == kTitleMark) return Rgb{176, 176, 255};
  const std::string_view mark = GridText(s, 0, col);
  if (col > 0 && !mark.empty()) {
    switch (RoleOfMark(mark)) {
      case kMV:
        return Rgb{255, 255, 224};
      case kCV:
        return Rgb{224, 255, 224};
      case kDV:
        return Rgb{224, 224, 255};
      default:
        return Rgb{240, 240, 240};
    }
  }
  // Headers are grey; a plain table cell gets the default white.
  if (col == 0 || row < 2) return Rgb{208, 208, 208};
  return Rgb{};
}

void TakeTable(TXLSImport& s, const std::string& file, TableData table, bool newChoice) {
  s.settings.fileName = CutUtf8(file, kFileNameLimit);
  s.settings.hasFile = true;
  // Reading the same file again keeps the binding list.
  if (newChoice) s.settings.bindings.clear();
  s.table = std::move(table);
  s.settings.rows = s.table.rows;
  s.settings.cols = s.table.cols;
  s.fileChosen = true;
  s.loaded = true;
  s.statusLabel = file;
  RebuildHeaders(s);
}

void TakeUnreadFile(TXLSImport& s, const std::string& file) {
  s.settings.fileName = CutUtf8(file, kFileNameLimit);
  s.settings.hasFile = true;
  s.settings.bindings.clear();
  // rows and cols are left as they were, so the grid keeps its size with empty cells.
  s.table = TableData();
  s.fileChosen = true;
  s.loaded = false;
  s.statusLabel = file;
  RebuildHeaders(s);
}

void MarkFileMissing(TXLSImport& s) {
  s.fileChosen = false;
  s.loaded = false;
}

void PressMarkButton(TXLSImport& s, uint8_t mode) {
  // An out-of-range mode, or pressing the active button again, leaves no mode.
  if (mode > kMarkCV || mode == s.mode) {
    ClickModeLabel(s);
    return;
  }
  s.mode = mode;
  s.modeLabel = kModeLabels[mode];
}

void ClickModeLabel(TXLSImport& s) {
  s.mode = kMarkNone;
  s.modeLabel.clear();
}

XLSBinding* BindingOf(TXLSImport& s, int col) {
  // The search runs backward, so the last of duplicate entries wins. CloseImport matches new
  // variables the same way.
  for (auto it = s.settings.bindings.rbegin(); it != s.settings.bindings.rend(); ++it)
    if (it->col == col) return &*it;
  return nullptr;
}

const XLSBinding* BindingOf(const TXLSImport& s, int col) {
  // The non-const overload only reads through the pointer.
  return BindingOf(const_cast<TXLSImport&>(s), col);
}

ClickResult ClickGrid(TXLSImport& s, int row, int col) {
  ClickResult result;
  if (row < 0 || col < 0 || row >= GridRows(s) || col >= GridCols(s)) return result;
  switch (s.mode) {
    case kMarkTitle:
    case kMarkData:
      if (row < 2) return result;  // rows 0 and 1 are the headers, not the table
      MarkRow(s, s.mode == kMarkTitle ? s.settings.titleRow : s.settings.dataRow,
              s.mode == kMarkTitle ? kTitleMark : kDataMark, row);
      return result;
    case kMarkMV:
    case kMarkDV:
    case kMarkCV: {
      if (col < 1) return result;
      const std::string_view mark = RoleMark(s.mode);
      std::string& cell = s.roleRow[static_cast<std::size_t>(col)];
      // A second click in the same mode clears only the mark in row 0.
      if (cell == mark) {
        cell.clear();  // the binding entry stays
        return result;
      }
      XLSBinding* b = BindingOf(s, col);
      // The column limit applies only when a new entry is needed. Re-marking a column reuses its
      // entry and resets it to 0 (unbound) until the dialog names it.
      if (!b && static_cast<int>(s.settings.bindings.size()) >= kMaxXLSColumns) {
        result.error = fmt::format("Можно связать не более {} столбцов!", kMaxXLSColumns);
        return result;
      }
      cell = mark;
      if (b) {
        b->id = 0;
        b->order = 0;
      } else {
        s.settings.bindings.push_back({0, 0, col});
      }
      result.nameColumn = col;
      return result;
    }
    default:
      return result;
  }
}

std::vector<NewVariable> VariablesToCreate(const TXLSImport& s) {
  std::vector<NewVariable> out;
  for (int j = 1; j <= s.settings.cols; ++j) {
    const XLSBinding* b = BindingOf(s, j);
    // Only ids -1 and -2 create variables. Unbound (0) and existing (>0) entries are skipped, as
    // are entries for columns beyond cols.
    if (!b || b->id >= 0) continue;
    out.push_back({j, CutUtf8(GridText(s, 1, j), kNameLimit), RoleOfMark(GridText(s, 0, j))});
  }
  return out;
}

std::string CloseImport(TProcessor& proc, XLSSettings settings, const std::vector<NewVariable>& create) {
  // Both limits are checked before anything changes, so a refusal leaves the processor as it was.
  if (proc.PVN() + static_cast<int>(create.size()) > kMaxVariables)
    return fmt::format("Нельзя создать {} новых переменных: в процессоре {} из {} переменных!", create.size(),
                       proc.PVN(), kMaxVariables);
  if (settings.bindings.size() > static_cast<std::size_t>(kMaxXLSColumns))
    return fmt::format("Можно связать не более {} столбцов!", kMaxXLSColumns);
  // Entries of existing variables follow their Order, should a number have moved meanwhile.
  for (XLSBinding& b : settings.bindings) {
    if (b.id <= 0) continue;
    // Only these conditions trigger an update: an id beyond the current count, or an Order that no
    // longer matches. When no variable still has the Order, both fields become 0.
    if (b.id > proc.PVN() || proc.var(b.id).Order != b.order) {
      const int now = VarNumberByOrder(proc, b.order);
      b.id = now;
      if (now == 0) b.order = 0;
    }
  }
  for (const NewVariable& nv : create) {
    // Each new variable is bound to the last entry of its column, as BindingOf finds it.
    const int n = AddVariable(proc);
    TVar& v = proc.var(n);
    v.name = nv.name;
    v.role = nv.role;
    for (auto it = settings.bindings.rbegin(); it != settings.bindings.rend(); ++it)
      if (it->col == nv.col) {
        it->id = n;
        it->order = v.Order;
        break;
      }
  }
  proc.XLSfileName = settings.fileName;
  proc.HasXLSfile = settings.hasFile;
  proc.XLSrows = settings.rows;
  proc.XLScols = settings.cols;
  proc.XLStitlerow = settings.titleRow;
  proc.XLSDataRow = settings.dataRow;
  // The parallel arrays are sized before being filled by index.
  SetXLSColumnCount(proc, static_cast<int>(settings.bindings.size()));
  for (std::size_t k = 0; k < settings.bindings.size(); ++k) {
    proc.XLSID[k] = settings.bindings[k].id;
    proc.XLSOrder[k] = settings.bindings[k].order;
    proc.XLStablI[k] = settings.bindings[k].col;
  }
  return {};
}

}  // namespace velmora
