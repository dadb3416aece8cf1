// Controller model record: the matrix of transfer-function cells and its MV filters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/matrix_store.h"
#include "model/model_cell_record.h"

namespace velmora {

struct TProcessor;

inline constexpr int kMaxModelRows = 100;
inline constexpr int kMaxModelCols = 100;

// A regulator link of a model: a CV held by an MV with gain k.
struct TRegulatorLink {
  int32_t OutputID = 0;
  int32_t InputID = 0;
  int32_t InputOrder = 0;
  int32_t OutputOrder = 0;
  double k = 0;
  uint8_t typ = 1;
};

// Rows are inputs (MVs and DVs), columns outputs (CVs); both numbered from 1.
struct TTuning {
  std::string name = "Конфигурация";
  std::string comment = "Модель управлений";
  TProcessor* processor = nullptr;
  int32_t order = 0;
  MatrixStore<TTransferFunction> cells;  // [row][column]
  MatrixStore<uint8_t> Ctrl;             // 0 no link, 1 control link, other: prediction only
  MatrixStore<double> Kmodel;            // steady-state gains
  std::vector<double> T;                 // per row
  std::vector<double> K0;                // per column
  std::vector<double> KK;                // per column
  std::vector<TRegulatorLink> regulators;
  std::vector<TTransferFunction> MVFilter1;  // per row; saved as the MVTF entries
  std::vector<TTransferFunction> MVFilter2;  // per row; computed by the configuration
  std::vector<int32_t> HVID, HVOrder;        // per row
  std::vector<int32_t> VVID, VVOrder;        // per column
  std::vector<int32_t> MVI, CVI, DVI;
  int32_t AssociatedVSID = 0;
  int32_t AssociatedVSOrder = 0;
  bool IRegulatorOn = false;
  bool CorrectorOn = false;
  bool InitNeeded = true;  // reconfiguration flag

  int HVN() const { return cells.rows(); }
  int VVN() const { return cells.cols(); }
  int MVN() const { return static_cast<int>(MVI.size()); }
  int CVN() const { return static_cast<int>(CVI.size()); }
  int DVN() const { return static_cast<int>(DVI.size()); }
};

// The model's geometry, for every reader of its rows and columns: the rows and columns whose
// variable number, cells and link flags all exist. A model whose tables disagree in size (only a
// record filled by hand can) is read only as far as all of them reach.
inline int ModelRows(const TTuning& m) {
  return std::min({m.cells.rows(), m.Ctrl.rows(), static_cast<int>(m.HVID.size())});
}
inline int ModelCols(const TTuning& m) {
  return std::min({m.cells.cols(), m.Ctrl.cols(), static_cast<int>(m.VVID.size())});
}

// Variable number of row j / column k (1-based); 0 outside the model.
inline int32_t RowVar(const TTuning& m, int j) { return j >= 1 && j <= ModelRows(m) ? m.HVID[j - 1] : 0; }
inline int32_t ColVar(const TTuning& m, int k) { return k >= 1 && k <= ModelCols(m) ? m.VVID[k - 1] : 0; }

// A unit-gain cell without dynamics, as new MV filters are.
TTransferFunction UnitFilterCell();

// Sets the model to rows x cols (each 0..100), sizing every per-row and per-column table;
// entries that stay keep their values, new cells are of kind 0 and new MV filters unit filters.
void ResizeModel(TTuning& model, int rows, int cols);

}  // namespace velmora
