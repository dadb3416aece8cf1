// Bounded reads of a controller model's rows, columns and cells for the mode and status rules.
#pragma once

#include <algorithm>
#include <cstdint>

#include "model/u1tune_record.h"

namespace velmora {

// Rows and columns whose variable and cells all exist; a model whose tables disagree in size
// is read only as far as all of them reach.
inline int ModelRows(const TTuning& m) {
  return std::min({m.cells.rows(), m.Ctrl.rows(), static_cast<int>(m.HVID.size())});
}
inline int ModelCols(const TTuning& m) {
  return std::min({m.cells.cols(), m.Ctrl.cols(), static_cast<int>(m.VVID.size())});
}

// Variable number of row j / column k (1-based); 0 outside the model.
inline int32_t RowVar(const TTuning& m, int j) { return j >= 1 && j <= ModelRows(m) ? m.HVID[j - 1] : 0; }
inline int32_t ColVar(const TTuning& m, int k) { return k >= 1 && k <= ModelCols(m) ? m.VVID[k - 1] : 0; }

// The cell has a transfer function (kind not 0).
inline bool DefinedCell(const TTuning& m, int j, int k) { return m.cells.at(j, k).typ != kCellNoLink; }

// The cell is in use for control: control link flag 1 and a defined transfer function.
inline bool ControlCell(const TTuning& m, int j, int k) {
  return m.Ctrl.at(j, k) == 1 && DefinedCell(m, j, k);
}

}  // namespace velmora
