// The table model of the import window's grid: texts and colours from the window's logic.
#pragma once

#include <QAbstractTableModel>

#include "import/import_grid.h"

namespace velmora::console {

class ImportGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  ImportGridModel(const TXLSImport* state, QObject* parent);

  // After the state changed: a new shape resets the model, the same shape repaints every cell once.
  void Refresh();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const TXLSImport* state_;
  int rows_ = 0;
  int cols_ = 0;
};

}  // namespace velmora::console
