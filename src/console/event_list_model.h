// The message strip's model: audit events newest first; each frame inserts only its new events.
#pragma once

#include <QAbstractTableModel>
#include <deque>
#include <vector>

#include "history/audit_log.h"

namespace velmora::console {

class EventListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Puts the events (newest first) above the rows already shown, then keeps no more rows than the
  // audit log's list holds (`keep`), dropping the oldest.
  void AddNewest(const std::vector<TLogRow>& fresh, std::size_t keep);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::deque<TLogRow> rows_;
};

}  // namespace velmora::console
