// The model matrix view: the drop-down "Текущая матрица управления" and the grid of model cells,
// each cell drawn as its lines on its colour.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "views/model_matrix.h"

class QComboBox;
class QTableView;

namespace velmora::console {

// The grid's item model over one matrix snapshot.
class ModelMatrixModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetMatrix(views::ModelMatrix matrix);
  const views::ModelMatrix& matrix() const { return matrix_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  views::ModelMatrix matrix_;
};

class ModelMatrixView : public QWidget {
  Q_OBJECT
 public:
  explicit ModelMatrixView(QWidget* parent = nullptr);

  // Shows a snapshot; the drop-down lists its models with the shown one chosen.
  void ShowMatrix(const views::ModelMatrix& matrix);

  QComboBox* modelChoice() const { return choice_; }
  QTableView* grid() const { return grid_; }

 Q_SIGNALS:
  // Another model chosen (1-based).
  void modelChosen(int model);
  // A double click on grid cell (row, column).
  void cellDoubleClicked(int row, int column);

 private:
  QComboBox* choice_;
  QTableView* grid_;
  ModelMatrixModel* model_;
};

}  // namespace velmora::console
