// Reader of .xls workbooks (BIFF, through freexl): the first worksheet up to its last used cell.
#pragma once

#include <filesystem>

#include "import/table_data.h"

namespace velmora {

// Reads the first worksheet of an .xls workbook: the table reaches the last row and the last column
// that hold a value, and every cell has the text a person sees: texts, numbers (NumberCellText),
// dates and times in the system's forms. Throws TableReadError (not a workbook, damaged,
// password-protected, a bound passed) or TableReadCancelled.
TableData ReadXlsTable(const std::filesystem::path& file, ReadControl& control);

}  // namespace velmora
