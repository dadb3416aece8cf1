// The navigation tree as a table of nodes in display order, and what a click on a node selects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/application_record.h"
#include "views/snapshot.h"

namespace velmora::views {

// One tree node: its kind (kSelApplication, kSelProcessor, kSelVarSet, kSelEF), its numbers (proc
// and element 0 where they do not apply; element is the set or function number), its
// caption, its depth (0 application, 1 processor, 2 set or function) and its element's ActMode,
// which with the kind picks the icon.
struct NodeEntry {
  int kind = 0;
  int app = 0;
  int proc = 0;
  int element = 0;
  std::string text;
  int depth = 0;
  std::uint8_t mode = 1;
  std::uint64_t id = 0;  // the element's run-time identity: commands find it again by this
  friend bool operator==(const NodeEntry&, const NodeEntry&) = default;
};

using NodeTable = std::vector<NodeEntry>;

// Depth first: each application, under it each processor, under each processor its variable sets
// and then its economic functions. Sized to the tree (no fixed limit).
NodeTable BuildNodeTable(const TContext& ctx);

// Index of the first entry with these four values; -1 when there is none.
int FindNode(const NodeTable& table, int kind, int app, int proc, int element);

// A click on a node: its entry becomes the selection (the current processor follows only when the
// entry's processor number is positive). An index outside the table (an empty tree) does nothing.
void ClickNode(TContext& ctx, const NodeTable& table, int index);

// The node that shows the current selection; -1 when nothing is selected or the node is gone.
int SelectedNode(const TContext& ctx, const NodeTable& table);

// The page a node of this kind shows (FirstSheet for an unknown kind).
Page PageOfKind(int kind);

}  // namespace velmora::views
