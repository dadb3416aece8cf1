// A table model over one grid of a page snapshot: swapped whole, one batched dataChanged a refresh.
#pragma once

#include <QAbstractTableModel>

#include "views/snapshot.h"

namespace velmora::console {

class GridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The cell's status icon (views::CellIcon as int); the delegate draws it at the cell's right edge.
  static constexpr int kIconRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  // Takes the grid. Same columns: rows added or removed at the end, then one dataChanged over every
  // cell kept, so the view keeps its selection and scroll position; other columns: a model reset.
  // Returns true when the columns changed (the view then sets its widths again).
  bool SetGrid(views::Grid grid);
  const views::Grid& grid() const { return grid_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  views::Grid grid_;
};

}  // namespace velmora::console
