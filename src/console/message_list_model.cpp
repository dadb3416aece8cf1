// Rows of the message list: time and line.
#include "console/message_list_model.h"

#include "console/qt_ports.h"
#include "views/message_strip.h"

namespace velmora::console {

// Appends first and trims second, each inside its own begin/end pair, so an attached view sees an
// insert and then a removal. For example, with 3 rows, 4 fresh lines and keep 5, rows 3–6 are
// inserted and then rows 0–1 are removed, leaving 5.
void MessageListModel::AddNewest(const std::vector<MessageLine>& fresh, std::size_t keep) {
  if (!fresh.empty()) {
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.end(), fresh.begin(), fresh.end());
    endInsertRows();
  }
  // Runs even when nothing is fresh, so a lowered `keep` also trims old rows; a `keep` of 0
  // removes every row.
  if (rows_.size() > keep) {
    beginRemoveRows({}, 0, static_cast<int>(rows_.size() - keep) - 1);
    rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(rows_.size() - keep));
    endRemoveRows();
  }
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Column 0 is the line's time and column 1 its text, matching what `data` returns.
int MessageListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= 2) return {};
  const MessageLine& line = rows_[static_cast<std::size_t>(index.row())];
  return Q(index.column() == 0 ? line.time : line.text);
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Built on the first call and reused for every later header request.
  static const std::vector<views::Column> columns = views::MessageListColumns();
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 2) return {};
  return Q(columns[static_cast<std::size_t>(section)].caption);
}

}  // namespace velmora::console
