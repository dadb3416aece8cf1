// Tree structure of the node table (parents found by depth) and its captions and icons.
#include "console/node_tree_model.h"

#include "console/node_icons.h"
#include "console/qt_ports.h"

namespace velmora::console {
namespace {
// Tables have the same places when they have the same length and each entry keeps its kind and
// depth; Link builds the tree from depth alone, so such tables give the same shape.
bool SamePlaces(const views::NodeTable& a, const views::NodeTable& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].depth != b[i].depth) return false;
  return true;
}
}  // namespace

bool NodeTreeModel::SetNodes(views::NodeTable nodes) {
  if (SamePlaces(nodes, nodes_)) {
    // An equal table changes nothing and sends no signal.
    if (nodes == nodes_) return false;
    nodes_ = std::move(nodes);
    // Captions and icons only: one signal per changed entry would be a storm on a big tree.
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      const QModelIndex ix = IndexOfEntry(static_cast<int>(i));
      Q_EMIT dataChanged(ix, ix);
    }
    return false;
  }
  // A different shape resets the model so views drop every index they hold; Link runs between
  // begin and end so the parent and row maps are ready when views ask again.
  beginResetModel();
  nodes_ = std::move(nodes);
  Link();
  endResetModel();
  return true;
}

// Each entry's parent is the last entry seen one level up: depths 0,1,1,0,1 give parents
// -1,0,0,-1,3 and rows 0,0,1,1,0. Negative depths count as 0.
void NodeTreeModel::Link() {
  const int n = static_cast<int>(nodes_.size());
  parent_.assign(n, -1);
  row_.assign(n, 0);
  children_.assign(n + 1, {});
  std::vector<int> last_at_depth;
  for (int i = 0; i < n; ++i) {
    const int depth = std::max(0, nodes_[i].depth);
    // Shrinking drops deeper entries so none can be taken as a later parent; a jump of more than
    // one level finds -1 above it and puts the entry at the top level.
    last_at_depth.resize(depth + 1, -1);
    const int parent = depth == 0 ? -1 : last_at_depth[depth - 1];
    last_at_depth[depth] = i;
    parent_[i] = parent;
    auto& siblings = children_[parent + 1];
    row_[i] = static_cast<int>(siblings.size());
    siblings.push_back(i);
  }
}

// The entry number is the index's internal id, so EntryOf reads it back without a search.
QModelIndex NodeTreeModel::IndexOfEntry(int n) const {
  if (n < 0 || n >= static_cast<int>(nodes_.size())) return {};
  return createIndex(row_[n], 0, static_cast<quintptr>(n));
}

int NodeTreeModel::EntryOf(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  return static_cast<int>(index.internalId());
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0) return {};
  const int p = parent.isValid() ? EntryOf(parent) : -1;
  // Before any table is set children_ is empty, so every row is out of range and no index is made.
  const auto& siblings = children_.empty() ? std::vector<int>{} : children_[p + 1];
  if (row < 0 || row >= static_cast<int>(siblings.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(siblings[row]));
}

QModelIndex NodeTreeModel::parent(const QModelIndex& child) const {
  const int e = EntryOf(child);
  // A top-level entry has the invisible root as its parent, given as an invalid index.
  if (e < 0 || parent_[e] < 0) return {};
  return IndexOfEntry(parent_[e]);
}

int NodeTreeModel::rowCount(const QModelIndex& parent) const {
  if (children_.empty()) return 0;
  // Only column 0 has children; the tree has no other column.
  if (parent.isValid() && parent.column() != 0) return 0;
  const int p = parent.isValid() ? EntryOf(parent) : -1;
  return static_cast<int>(children_[p + 1].size());
}

int NodeTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant NodeTreeModel::data(const QModelIndex& index, int role) const {
  const int e = EntryOf(index);
  if (e < 0) return {};
  const views::NodeEntry& node = nodes_[e];
  if (role == Qt::DisplayRole) return Q(node.text);
  if (role == Qt::DecorationRole) return NodeIcon(node.kind, node.mode);
  return {};
}

}  // namespace velmora::console
