// The navigation tree as an item model over the view's node table.
#pragma once

#include <QAbstractItemModel>
#include <vector>

#include "views/node_table.h"

namespace velmora::console {

class NodeTreeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  using QAbstractItemModel::QAbstractItemModel;

  // Takes the table. Same nodes in the same places: one dataChanged (captions and mode icons);
  // otherwise the tree is rebuilt. Returns true when it was rebuilt.
  bool SetNodes(views::NodeTable nodes);
  const views::NodeTable& nodes() const { return nodes_; }

  // The tree index of table entry n, and the entry of an index (-1 for none).
  QModelIndex IndexOfEntry(int n) const;
  int EntryOf(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void Link();

  views::NodeTable nodes_;
  std::vector<int> parent_;                 // entry -> parent entry, -1 at the top
  std::vector<int> row_;                    // entry -> row under its parent
  std::vector<std::vector<int>> children_;  // entry + 1 -> its children (slot 0: the top level)
};

}  // namespace velmora::console
