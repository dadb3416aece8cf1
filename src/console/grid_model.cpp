// Cells of a view grid as Qt roles: text, colours, icon and hint.
#include "console/grid_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <iterator>

#include "console/qt_ports.h"

namespace velmora::console {
namespace {
// The colour's components go straight into RGB; the alpha stays opaque.
QColor ToQColor(const views::Colour& c) { return QColor(c.r, c.g, c.b); }
}  // namespace

bool GridModel::SetGrid(views::Grid grid) {
  // Different columns make the old indexes meaningless, so the whole model is reset and true tells
  // the view to set its widths again.
  if (grid.columns != grid_.columns) {
    beginResetModel();
    grid_ = std::move(grid);
    endResetModel();
    return true;
  }
  const int before = rowCount();
  const int after = static_cast<int>(grid.rows.size());
  if (after < before) {
    // E.g. 5 rows shown and 3 arriving: rows 3..4 are removed here, and rows 0..2 take the new
    // contents through the assignment and dataChanged below.
    beginRemoveRows({}, after, before - 1);
    grid_.rows.resize(static_cast<std::size_t>(after));
    endRemoveRows();
  }
  if (after > before) {
    // The new rows first, the rows kept change with the dataChanged below.
    beginInsertRows({}, before, after - 1);
    grid_.rows.insert(grid_.rows.end(), std::make_move_iterator(grid.rows.begin() + before),
                      std::make_move_iterator(grid.rows.end()));
    endInsertRows();
    // The first 3 incoming rows then fill the kept rows, and the whole vector is handed back to
    // grid so the assignment below installs all 5 rows with the rest of the grid.
    std::move(grid.rows.begin(), grid.rows.begin() + before, grid_.rows.begin());
    grid.rows = std::move(grid_.rows);
  }
  grid_ = std::move(grid);
  const int kept = std::min(before, after);
  // Only kept rows are reported, the inserted ones were announced already; with no kept rows or no
  // columns no signal is sent.
  if (kept > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(kept - 1, columnCount() - 1));
  return false;
}

int GridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(grid_.columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  // Indexes outside the grid, or past the end of a short row, give an empty variant, so rows may
  // have fewer cells than there are columns.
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
      // E.g. no hint and a text with size() 13 shows the text as the tooltip; with size() 12 or
      // less no tooltip is given.
      return cell.hint.empty() ? (cell.text.size() > 12 ? QVariant(Q(cell.text)) : QVariant())
                               : QVariant(Q(cell.hint));
    case kIconRole:
      return static_cast<int>(cell.icon);
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Rows get no header text; only horizontal display captions are given.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return Q(grid_.columns[static_cast<std::size_t>(section)].caption);
}

}  // namespace velmora::console
