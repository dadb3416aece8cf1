// Rows of the message strip: time, event, user, object, comment.
#include "console/event_list_model.h"

#include "console/qt_ports.h"
#include "views/message_strip.h"

namespace velmora::console {

// The fresh rows keep their given order at the top, so fresh[0] becomes row 0. An empty batch
// skips the insert, because rows 0 to -1 would be a bad range. Trimming then drops the tail: 8
// rows with keep 5 removes rows 5 to 7, and keep 0 empties the model.
void EventListModel::AddNewest(const std::vector<TLogRow>& fresh, std::size_t keep) {
  if (!fresh.empty()) {
    beginInsertRows({}, 0, static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.begin(), fresh.begin(), fresh.end());
    endInsertRows();
  }
  if (rows_.size() > keep) {
    beginRemoveRows({}, static_cast<int>(keep), static_cast<int>(rows_.size()) - 1);
    rows_.resize(keep);
    endRemoveRows();
  }
}

int EventListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Five columns, matching the cases in data and the sections headerData accepts.
int EventListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant EventListModel::data(const QModelIndex& index, int role) const {
  // The tooltip repeats the cell text, so a cut-off comment can still be read in full.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TLogRow& r = rows_[static_cast<std::size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return Q(r.time);
    case 1:
      return Q(r.type);
    case 2:
      return Q(r.user);
    case 3:
      return Q(r.object);
    case 4:
      return Q(r.message);
    default:
      return {};
  }
}

QVariant EventListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only the five horizontal sections get captions; any other section, orientation or role gives
  // an empty value.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
  return Q(kLogColumns[section]);
}

}  // namespace velmora::console
