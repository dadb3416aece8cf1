// .xls through freexl: the size checked before the cells are loaded, then the cells' texts.
#include "import/xls_reader.h"

#include <fmt/format.h>
#include <freexl.h>

#include "import/cell_text.h"
#include "model/number_text.h"

namespace velmora {
namespace {

// Turns a freexl status code into the reason part of a TableReadError message; any code not listed
// here is shown by its number.
std::string FreexlReason(int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "cannot open the file";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "not enough memory to read it";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
      return "not an .xls workbook";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return "not an .xls workbook (it holds no workbook)";
    case FREEXL_CRAFTED_FILE:
      return "the workbook is damaged (its structure is inconsistent)";
    case FREEXL_INVALID_CHARACTER:
      return "the workbook is damaged (a text not in its character set)";
    case FREEXL_UNSUPPORTED_CHARSET:
      return "the workbook's character set is not supported";
    default:
      return fmt::format("the workbook is damaged (error {})", code);
  }
}

// A freexl handle closed on every path.
class Handle {
 public:
  // Closing in the destructor releases the handle on every exit, thrown errors included; a handle
  // that was never opened stays null and is not closed.
  ~Handle() {
    if (h_) freexl_close(h_);
  }
  // Gives freexl the address of the stored pointer so its open call can fill it in.
  const void** out() { return &h_; }
  const void* get() const { return h_; }

 private:
  const void* h_ = nullptr;
};

void Check(int code, const std::string& file) {
  if (code != FREEXL_OK) throw TableReadError(fmt::format("{}: {}", file, FreexlReason(code)));
}

// Opens the first worksheet; returns its rows and columns as freexl counts them.
void SelectFirstSheet(const Handle& h, const std::string& file, unsigned& rows, unsigned short& cols) {
  unsigned info = 0;
  if (freexl_get_info(h.get(), FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
    throw TableReadError(file + ": the workbook is password-protected");
  // A failed count or a count of zero is refused before worksheet 0 is selected.
  if (freexl_get_info(h.get(), FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
    throw TableReadError(file + ": the workbook has no worksheet");
  Check(freexl_select_active_worksheet(h.get(), 0), file);
  Check(freexl_worksheet_dimensions(h.get(), &rows, &cols), file);
}

// Numbers go through NumberCellText, and texts are cut to kCellTextLimit. Freexl's date and time
// texts are recast by IsoDateTimeCellText. A null text pointer or any other cell type gives an
// empty string.
std::string CellText(const FreeXL_CellValue& v) {
  switch (v.type) {
    case FREEXL_CELL_INT:
      return NumberCellText(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
      return NumberCellText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      return v.value.text_value ? CleanCellText(v.value.text_value, kCellTextLimit) : std::string();
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return v.value.text_value ? IsoDateTimeCellText(v.value.text_value) : std::string();
    default:
      return {};
  }
}

}  // namespace

TableData ReadXlsTable(const std::filesystem::path& path, ReadControl& control) {
  const std::string file = path.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) throw TableReadError(file + ": the file does not exist");
  // When the size cannot be read (ec is set), the file-size bound is skipped and the reading goes
  // on.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > control.limits.maxFileBytes)
    throw TableReadError(fmt::format("{}: the file is {} bytes, more than the limit of {} bytes", file, size,
                                     control.limits.maxFileBytes));
  control.Step(0, 100);

  // The worksheet's declared size first, from the quick parse that loads no cells: freexl sizes its
  // cell store from it.
  unsigned rows = 0;
  unsigned short cols = 0;
  {
    Handle info;
    // The info handle is destroyed at the end of this block, so it is closed before the full open
    // begins.
    Check(freexl_open_info(file.c_str(), info.out()), file);
    SelectFirstSheet(info, file, rows, cols);
  }
  CheckCellCount(file, rows, cols, control.limits);
  control.CheckStop();

  Handle h;
  Check(freexl_open(file.c_str(), h.out()), file);
  // The dimensions are read again from the full handle and checked again, so the loops below use
  // this handle's counts.
  SelectFirstSheet(h, file, rows, cols);
  CheckCellCount(file, rows, cols, control.limits);
  control.Step(20, 100);

  // The last row and column that hold a value.
  unsigned last_row = 0, last_col = 0;
  FreeXL_CellValue v;
  // This first pass only finds the bounds. last_row becomes the 1-based number of the last row
  // with a non-null cell, and last_col the largest 1-based column of such a cell in any row.
  // Values at (0, 3) and (5, 1) give 6 rows and 4 columns, and empty rows and columns past these
  // are dropped.
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < cols; ++c)
      if (freexl_get_cell_value(h.get(), r, c, &v) == FREEXL_OK && v.type != FREEXL_CELL_NULL) {
        last_row = r + 1;
        if (c + 1u > last_col) last_col = c + 1u;
      }
    // Polls for a stop every 1024 rows, starting with row 0.
    if ((r & 0x3FF) == 0) control.CheckStop();
  }

  TableData table;
  table.Resize(static_cast<int>(last_row), static_cast<int>(last_col));
  // The second pass reads the cells again into the trimmed table; a cell whose read fails stays
  // empty.
  for (unsigned r = 0; r < last_row; ++r) {
    for (unsigned short c = 0; c < last_col; ++c)
      if (freexl_get_cell_value(h.get(), r, c, &v) == FREEXL_OK)
        table.Cell(static_cast<int>(r) + 1, c + 1) = CellText(v);
    // Spreads the rows over 20..100 percent: with 1000 rows, row 500 reports 20 + 80 * 500 / 1000
    // = 60.
    if ((r & 0xFF) == 0) control.Step(20 + 80ull * r / std::max(last_row, 1u), 100);
  }
  control.Step(100, 100);
  return table;
}

}  // namespace velmora
