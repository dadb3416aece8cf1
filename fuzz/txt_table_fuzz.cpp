// Fuzzes the text-table reader: no crash; every cell valid UTF-8 of at most 30 characters without
// tabs or line breaks; the table as large as its longest line and its last non-empty line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/cell_text.h"
#include "import/txt_reader.h"
#include "model/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  ReadControl control;
  control.limits.maxCells = 1'000'000;
  try {
    const TableData t =
        ReadTxtBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", control);
    if (t.cells.size() != static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.cols)) std::abort();
    for (const auto& cell : t.cells)
      if (!IsValidUtf8(cell) || Utf8Length(cell) > kTokenLimit ||
          cell.find_first_of("\t\r\n") != std::string::npos)
        std::abort();
    // The last row and the last column each hold a cell.
    if (t.rows > 0) {
      bool last_row = false, last_col = false;
      for (int c = 1; c <= t.cols; ++c) last_row |= !t.Cell(t.rows, c).empty();
      for (int r = 1; r <= t.rows; ++r) last_col |= !t.Cell(r, t.cols).empty();
      if (!last_row || !last_col) std::abort();
    }
  } catch (const TableReadError&) {
  }
  return 0;
}
