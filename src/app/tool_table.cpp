// velmora-tool table: a table file printed as the import window shows it.
#include <filesystem>
#include <ostream>

#include "app/tool_commands.h"
#include "import/table_load.h"

namespace velmora::tool {

int Table(const std::string& file, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  // A missing file is reported with the import window's warning text and never reaches the reader.
  if (!std::filesystem::exists(file, ec)) {
    err << MissingFileWarning(file) << '\n';
    return 1;
  }
  try {
    ReadControl control;
    const TableData table = ReadTableFile(file, control);
    // The first line holds the row and column counts, and cells are addressed from 1: a 2 by 3
    // table prints "2\t3", then two lines of three tab-separated cells.
    std::string text = std::to_string(table.rows) + '\t' + std::to_string(table.cols) + '\n';
    for (int r = 1; r <= table.rows; ++r) {
      for (int c = 1; c <= table.cols; ++c) {
        if (c > 1) text += '\t';
        text += table.Cell(r, c);
      }
      text += '\n';
    }
    out << text;
    return 0;
  } catch (const TableReadError& e) {
    err << e.what() << '\n';
    return 1;
  }
}

}  // namespace velmora::tool
