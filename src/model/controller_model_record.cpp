// Sizing of the economic-function and model records.
#include "model/controller_model_record.h"

#include <stdexcept>

#include "model/economic_function_record.h"
#include "model/errors.h"

namespace velmora {

// Rejects a count outside 0..kMaxEFTerms before touching anything, so a refused size leaves the
// record as it was. All four term tables are resized together so that PVNum(), which reads PVID,
// agrees with the others. Growing from 2 to 4 terms adds two with variable 0, order 0, coefficient
// 1 and flag 0, and shrinking drops the tail.
void ResizeTerms(TEF& ef, int count) {
  if (count < 0 || count > kMaxEFTerms)
    throw CapacityError("terms of economic function " + ef.name, kMaxEFTerms);
  ef.PVID.resize(count, 0);
  ef.PVorder.resize(count, 0);
  ef.K.resize(count, 1.0);
  ef.Ctrl.resize(count, 0);
}

// Kind 2 with gain 1 and numerator and denominator "1". ResizeModel gives this cell to each newly
// added MV filter.
TTransferFunction UnitFilterCell() {
  TTransferFunction cell;
  cell.typ = 2;
  cell.k = 1;
  cell.num = "1";
  cell.denum = "1";
  return cell;
}

// Both bounds are checked before any table changes, so a refused size leaves the model untouched.
// Per-row tables follow rows and per-column tables follow cols, keeping them the same length as
// the cell matrix.
void ResizeModel(TTuning& model, int rows, int cols) {
  if (rows < 0 || rows > kMaxModelRows) throw CapacityError("rows of model " + model.name, kMaxModelRows);
  if (cols < 0 || cols > kMaxModelCols) throw CapacityError("columns of model " + model.name, kMaxModelCols);
  model.cells.Resize(rows, cols);
  model.Ctrl.Resize(rows, cols);
  model.Kmodel.Resize(rows, cols);
  model.T.resize(rows, 0);
  model.HVID.resize(rows, 0);
  model.HVOrder.resize(rows, 0);
  model.MVFilter1.resize(rows, UnitFilterCell());
  model.MVFilter2.resize(rows, UnitFilterCell());
  model.K0.resize(cols, 0);
  model.KK.resize(cols, 0);
  model.VVID.resize(cols, 0);
  model.VVOrder.resize(cols, 0);
}

}  // namespace velmora
