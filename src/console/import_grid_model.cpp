// Import grid texts, backgrounds and alignment, drawn from the import state.
#include "console/import_grid_model.h"

#include <QColor>

#include "console/qt_ports.h"

namespace velmora::console {

// The shape is cached at construction and state is dereferenced here and on every call, so it must
// be non-null and outlive the model.
ImportGridModel::ImportGridModel(const TXLSImport* state, QObject* parent)
    : QAbstractTableModel(parent), state_(state), rows_(GridRows(*state)), cols_(GridCols(*state)) {}

void ImportGridModel::Refresh() {
  const int rows = GridRows(*state_), cols = GridCols(*state_);
  // E.g. a 10x4 grid becoming 11x4 resets the model; staying 10x4 emits one dataChanged over all
  // 40 cells.
  if (rows != rows_ || cols != cols_) {
    beginResetModel();
    rows_ = rows;
    cols_ = cols;
    endResetModel();
    return;
  }
  if (rows_ > 0 && cols_ > 0) Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
}

int ImportGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int ImportGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant ImportGridModel::data(const QModelIndex& index, int role) const {
  // Every role is computed from the state on demand; the model keeps nothing per cell.
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return Q(GridText(*state_, index.row(), index.column()));
    case Qt::BackgroundRole:
      // A cell without a colour gives no background, leaving the view's default.
      if (const auto c = CellColour(*state_, index.row(), index.column())) return QColor(c->r, c->g, c->b);
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    default:
      return {};
  }
}

}  // namespace velmora::console
