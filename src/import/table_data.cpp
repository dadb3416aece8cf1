// Table cells, progress reporting and the cell bound.
#include "import/table_data.h"

#include <fmt/format.h>

namespace velmora {

// Cells are stored row after row with 1-based coordinates: Cell(2, 3) in a 4-column table reads
// index (2 - 1) * 4 + (3 - 1) = 6. Neither overload checks its arguments, so callers must keep row
// within 1..rows and col within 1..cols.
const std::string& TableData::Cell(int row, int col) const {
  return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(col - 1)];
}

std::string& TableData::Cell(int row, int col) {
  return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols) +
               static_cast<std::size_t>(col - 1)];
}

void TableData::Resize(int new_rows, int new_cols) {
  rows = new_rows;
  cols = new_cols;
  // assign replaces every old text, so a resize clears the whole table rather than keeping the
  // cells the old and new sizes share.
  cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), std::string());
}

void ReadControl::CheckStop() const {
  if (stop && stop->load(std::memory_order_relaxed)) throw TableReadCancelled();
}

void ReadControl::Step(std::uint64_t done, std::uint64_t total) {
  CheckStop();
  if (!progress || total == 0) return;
  // Rounds to the nearest percent: 1 of 3 gives (100 + 1) / 3 = 33, and 2 of 3 gives (200 + 1) / 3
  // = 67.
  const int percent = static_cast<int>((done * 100 + total / 2) / total);
  if (percent != lastPercent) {
    lastPercent = percent;
    progress(percent);
  }
}

void CheckCellCount(const std::string& file, std::uint64_t rows, std::uint64_t cols,
                    const TableLimits& limits) {
  // Dividing instead of multiplying keeps the test from overflowing on huge counts: with 4,000,000
  // cells and 1,000 rows, 4,001 columns fail because 4001 > 4000. Zero rows always pass.
  if (rows != 0 && cols > limits.maxCells / rows)
    throw TableReadError(
        fmt::format("{}: the table has {} rows and {} columns, more than the limit of {} cells", file, rows,
                    cols, limits.maxCells));
}

}  // namespace velmora
