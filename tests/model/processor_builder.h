// The tests' one builder of a processor's controller model: its rows, columns and linked cells.
#pragma once

#include <cstdint>
#include <vector>

#include "model/controller_model_record.h"
#include "model/processor_record.h"

namespace velmora::testing_support {

// How the rows and columns of a built model name their variables.
enum class ModelRefs {
  Orders,   // by Order only, as a project file gives them: the configuration fills the numbers in
  Numbers,  // by number and Order, as a configuration leaves them: what the engine and optimiser read
};

// A new model of the processor over the given row and column variables (numbers; one that does
// not exist gets Order 0), with no cell linked yet.
inline TTuning& BuildModel(TProcessor& proc, const std::vector<int>& rows, const std::vector<int>& cols,
                           ModelRefs refs) {
  TTuning& m = AddModel(proc, proc.TunN() + 1);
  ResizeModel(m, static_cast<int>(rows.size()), static_cast<int>(cols.size()));
  const auto order = [&](int n) {
    const TVar* v = proc.vars.find(n);
    return v ? v->Order : 0;
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    m.HVOrder[r] = order(rows[r]);
    if (refs == ModelRefs::Numbers) m.HVID[r] = rows[r];
  }
  for (std::size_t c = 0; c < cols.size(); ++c) {
    m.VVOrder[c] = order(cols[c]);
    if (refs == ModelRefs::Numbers) m.VVID[c] = cols[c];
  }
  return m;
}

// Links cell [row][col] with flag ctrl and makes it of kind typ; returns it for its coefficients.
inline TTransferFunction& LinkCell(TTuning& m, int row, int col, uint8_t ctrl, int32_t typ) {
  m.Ctrl.at(row, col) = ctrl;
  TTransferFunction& cell = m.cells.at(row, col);
  cell.typ = typ;
  return cell;
}

}  // namespace velmora::testing_support
