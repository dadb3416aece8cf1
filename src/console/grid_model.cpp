// Cells of a view grid as Qt roles: text, colours, icon and hint.
#include "console/grid_model.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QStyle>

#include "console/qt_ports.h"

namespace velmora::console {
namespace {
QColor ToQColor(const views::Colour& c) { return QColor(c.r, c.g, c.b); }
}  // namespace

bool GridModel::SetGrid(views::Grid grid) {
  const bool same_columns = grid.columns == grid_.columns;
  const bool same_shape = same_columns && grid.rows.size() == grid_.rows.size();
  if (same_shape) {
    grid_ = std::move(grid);
    if (!grid_.rows.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return false;
  }
  beginResetModel();
  grid_ = std::move(grid);
  endResetModel();
  return !same_columns;
}

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const auto& row = grid_.rows[static_cast<std::size_t>(index.row())];
  if (static_cast<std::size_t>(index.column()) >= row.size()) return {};
  const views::Cell& cell = row[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return Q(cell.text);
    case Qt::BackgroundRole:
      return cell.background.none ? QVariant() : QVariant(QBrush(ToQColor(cell.background)));
    case Qt::ForegroundRole:
      return cell.foreground.none ? QVariant() : QVariant(QBrush(ToQColor(cell.foreground)));
    case Qt::ToolTipRole:  // the hint, or the text itself where a narrow column cuts it
      return cell.hint.empty() ? (cell.text.size() > 12 ? QVariant(Q(cell.text)) : QVariant())
                               : QVariant(Q(cell.hint));
    case Qt::DecorationRole:
      switch (cell.icon) {
        case views::CellIcon::Warning:
          return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case views::CellIcon::Message:
          return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        case views::CellIcon::None:
          break;
      }
      return {};
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return Q(grid_.columns[static_cast<std::size_t>(section)].caption);
}

}  // namespace velmora::console
