// Reader of .xlsx workbooks (libzip + pugixml): the first worksheet up to its last used cell.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "import/table_data.h"

namespace velmora {

// Reads the first worksheet of an .xlsx workbook: the table reaches the last row and the last
// column that hold a value (a merged area anchored in a cell with a value counts whole), and every
// cell has the text a person sees: shared and inline strings, numbers (NumberCellText), dates and
// times by the cell's number format (SerialCellText), booleans "ИСТИНА" / "ЛОЖЬ", formulas by their
// cached value, error values as written ("#DIV/0!"); missing and merged-over cells are empty.
// Throws TableReadError (not a workbook, damaged, encrypted, a bound passed) or TableReadCancelled.
TableData ReadXlsxTable(const std::filesystem::path& file, ReadControl& control);
// The same from the bytes of a file; `name` is what the messages call it.
TableData ReadXlsxBytes(std::string_view bytes, const std::string& name, ReadControl& control);

}  // namespace velmora
