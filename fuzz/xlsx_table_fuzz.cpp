// Fuzzes the .xlsx reader on whole packages: no crash, no read past the bounds, every cell valid
// UTF-8 within its length, the table no larger than the cell bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/cell_text.h"
#include "import/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  ReadControl control;
  control.limits.maxUncompressedBytes = 8 << 20;
  control.limits.maxCells = 100'000;
  try {
    const TableData t =
        ReadXlsxBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xlsx", control);
    if (static_cast<std::uint64_t>(t.rows) * static_cast<std::uint64_t>(t.cols) > control.limits.maxCells)
      std::abort();
    if (t.cells.size() != static_cast<std::size_t>(t.rows) * static_cast<std::size_t>(t.cols)) std::abort();
    for (const auto& cell : t.cells)
      if (!IsValidUtf8(cell) || cell.size() > kCellTextLimit * 4) std::abort();
  } catch (const TableReadError&) {
  }
  return 0;
}
