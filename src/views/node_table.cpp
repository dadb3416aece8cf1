// The navigation tree as a table of nodes in display order, and what a click on a node selects.
#include "views/node_table.h"

namespace velmora::views {

// Numbers are 1-based. Sets and functions both count from 1 under their processor, so only the
// kind tells them apart; the depth is 0, 1 or 2 by level.
NodeTable BuildNodeTable(const TContext& ctx) {
  NodeTable table;
  for (int a = 1; a <= ctx.AppN(); ++a) {
    const TApp& app = ctx.apps[a];
    table.push_back({kSelApplication, a, 0, 0, app.name, 0, app.ActMode, app.id.value()});
    for (int p = 1; p <= app.ProcN(); ++p) {
      const TProcessor& proc = app.proc(p);
      table.push_back({kSelProcessor, a, p, 0, proc.name, 1, proc.ActMode, proc.id.value()});
      for (int s = 1; s <= proc.VSN(); ++s)
        table.push_back({kSelVarSet, a, p, s, proc.varsets[s].name, 2, proc.varsets[s].ActMode,
                         proc.varsets[s].id.value()});
      for (int e = 1; e <= proc.EFN(); ++e)
        table.push_back({kSelEF, a, p, e, proc.efs[e].name, 2, proc.efs[e].ActMode, proc.efs[e].id.value()});
    }
  }
  return table;
}

// A linear scan returns the first match. All four values must be equal, so a caller must pass 0
// for the numbers a kind does not use.
int FindNode(const NodeTable& table, int kind, int app, int proc, int element) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const NodeEntry& e = table[i];
    if (e.kind == kind && e.app == app && e.proc == proc && e.element == element) return static_cast<int>(i);
  }
  return -1;
}

// Any index outside the table is ignored; Select decides what the entry changes.
void ClickNode(TContext& ctx, const NodeTable& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return;
  const NodeEntry& e = table[static_cast<std::size_t>(index)];
  Select(ctx, e.kind, e.app, e.proc, e.element);
}

int SelectedNode(const TContext& ctx, const NodeTable& table) {
  // Only the numbers that matter for the kind count, whatever else the selection holds.
  switch (ctx.SelKind) {
    case kSelApplication:
      return FindNode(table, kSelApplication, ctx.CurApp, 0, 0);
    case kSelProcessor:
      return FindNode(table, kSelProcessor, ctx.CurApp, ctx.CurProc, 0);
    case kSelVarSet:
    // Sets and functions share a branch, and the selected number becomes the element.
    case kSelEF:
      return FindNode(table, ctx.SelKind, ctx.CurApp, ctx.CurProc, ctx.SelNumber);
    default:
      return -1;
  }
}

Page PageOfKind(int kind) {
  switch (kind) {
    case kSelApplication:
      return Page::ApplicationRT;
    case kSelProcessor:
      return Page::ProcRT;
    case kSelVarSet:
      return Page::VarSetRT;
    case kSelEF:
      return Page::EstSheet;
    default:
      return Page::FirstSheet;
  }
}

}  // namespace velmora::views
