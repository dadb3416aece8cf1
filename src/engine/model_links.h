// Reads of a controller model's cells for the mode and status rules, within the model's geometry.
#pragma once

#include "model/controller_model_record.h"

namespace velmora {

// The rows, columns and their variables are the model record's: ModelRows, ModelCols, RowVar, ColVar.

// The cell has a transfer function (kind not 0).
inline bool DefinedCell(const TTuning& m, int j, int k) { return m.cells.at(j, k).typ != kCellNoLink; }

// The cell is in use for control: control link flag 1 and a defined transfer function.
inline bool ControlCell(const TTuning& m, int j, int k) {
  return m.Ctrl.at(j, k) == 1 && DefinedCell(m, j, k);
}

}  // namespace velmora
