// The message list's model: time and line, newest last; each frame appends only its new lines.
#pragma once

#include <QAbstractTableModel>
#include <deque>
#include <vector>

#include "history/message_list.h"

namespace velmora::console {

class MessageListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Puts the lines (oldest first) below the rows already shown, then keeps no more rows than the
  // station's list holds (`keep`), dropping the oldest.
  void AddNewest(const std::vector<MessageLine>& fresh, std::size_t keep);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::deque<MessageLine> rows_;
};

}  // namespace velmora::console
