// Double clicks on page grids and model matrix cells, resolved on the engine thread.
#include "views/page_double_click.h"

#include "model/controller_model_record.h"
#include "views/ef_page.h"
#include "views/opc_view_page.h"
#include "views/processor_page.h"
#include "views/varset_page.h"

namespace velmora::views {
namespace {

// Linear search by name; the first variable with that name wins.
const TVar* VariableNamed(const TProcessor& proc, std::string_view name) {
  for (const TVar& v : proc.vars)
    if (v.name == name) return &v;
  return nullptr;
}

RowTarget OpenProperty(ConsoleView& view, const TContext& ctx, const TProcessor& proc, const TVar* var,
                       std::string_view row_name, Role role) {
  // Nothing opens when the variable is gone or its name no longer matches the clicked row's first
  // cell, which means the row now shows another variable.
  if (!var || var->name != row_name) return {};
  // The front page and the property identity (processor id, variable id, name) are set before the
  // page is built.
  view.front = Page::PVPropRT;
  view.property = {proc.id.value(), var->id.value(), var->name};
  // The set may be null when no set holds the variable.
  return BuildPropertyPage(SetShowingVariable(ctx, proc, *var), *var, role);
}

RowTarget ProcessorPageRow(ConsoleView& view, TContext& ctx, const NodeTable& table, const TProcessor& proc,
                           int grid, int row, std::string_view row_name, Role role) {
  const bool admin = role == Role::Administrator;
  switch (grid) {
    case kSetsGrid:
      // Selection is left to DoubleClickRow; NodeSelected is reported only when it succeeds.
      return DoubleClickRow(view, ctx, table, row) ? RowTarget{NodeSelected{}} : RowTarget{};
    case kLabGrid:
    case kEFGrid:
      // Functions are numbered from 1; the first one whose name equals the row's first cell is
      // chosen, and it is located in the node table under the current application and processor.
      for (int e = 1; e <= proc.efs.size(); ++e)
        if (proc.efs[e].name == row_name) {
          const int i = FindNode(table, kSelEF, ctx.CurApp, ctx.CurProc, e);
          // A function missing from the node table opens nothing.
          if (i < 0) return {};
          ClickNode(ctx, table, i);
          ShowSelection(view, ctx);
          return NodeSelected{};
        }
      return {};
    case kProcWDGrid:
      // Only row 0 of the processor watchdog grid opens, and only for an Administrator.
      if (admin && row == 0) return OpenProcessorWatchdog(proc);
      return {};
    case kMVWDGrid:
      // Grid rows are 0-based and MV watchdogs 1-based, so row 0 opens watchdog 1.
      if (admin && row >= 0 && row < proc.WDNum()) return OpenMVWatchdog(proc, row + 1);
      return {};
    default:
      return {};
  }
}

RowTarget EFPageRow(ConsoleView& view, const TContext& ctx, const TProcessor& proc, const TEF& ef, int grid,
                    int row, std::string_view row_name, Role role) {
  switch (grid) {
    case kEFOutputGrid:
      // Only the output grid's single row opens, looked up through the function's outputID.
      return row == 0 ? OpenProperty(view, ctx, proc, proc.vars.find(ef.outputID), row_name, role) : RowTarget{};
    case kEFTermsGrid:
      if (row < 0 || row >= ef.PVNum()) return {};
      return OpenProperty(view, ctx, proc, proc.vars.find(ef.PVID[static_cast<std::size_t>(row)]), row_name, role);
    case kEFModelGrid: {
      // Row PVNum is allowed here: with three terms, rows 0..2 open terms 1..3 and row 3 opens
      // term 0, the constant. The constant row has no variable, so its name is not checked.
      if (row < 0 || row > ef.PVNum()) return {};
      const int term = row < ef.PVNum() ? row + 1 : 0;
      if (term > 0) {
        const TVar* v = proc.vars.find(ef.PVID[static_cast<std::size_t>(row)]);
        if (!v || v->name != row_name) return {};
      }
      return OpenTermDialog(proc, ef, term);
    }
    default:
      return {};
  }
}

RowTarget OPCViewRow(const TApp& app, const TProcessor& proc, int grid, int row, Role role) {
  // Both lists open only for an Administrator; the 0-based row becomes a 1-based server or link
  // number.
  if (role != Role::Administrator || row < 0) return {};
  if (grid == kServerGrid && row < proc.ServerN()) return OpenServerDialog(proc, row + 1);
  if (grid == kLinkGrid && row < proc.LinkN()) {
    // For each processor position, a copy of the dialog has that source chosen and keeps only its
    // variable list; the dialog returned stays as opened, and sourceVariables[p] holds processor
    // p's list.
    LinkDialogOpen open{OpenLinkDialog(app, proc, row + 1), {}};
    for (int p = 0; p < app.ProcN(); ++p) {
      LinkDialog probe = open.dialog;
      ChooseSourceProcessor(app, probe, p);
      open.sourceVariables.push_back(std::move(probe.sourceVariables));
    }
    return open;
  }
  return {};
}

}  // namespace

const TVarSet* SetShowingVariable(const TContext& ctx, const TProcessor& proc, const TVar& var) {
  // Membership is by Order, not by name or id.
  auto holds = [&](const TVarSet& s) {
    for (int32_t order : s.VarOrder)
      if (order == var.Order) return true;
    return false;
  };
  // The selected variable set is preferred when it is valid and holds the variable; otherwise the
  // first holding set in processor order is used.
  if (ctx.SelKind == kSelVarSet && proc.varsets.valid(ctx.SelNumber) && holds(proc.varsets[ctx.SelNumber]))
    return &proc.varsets[ctx.SelNumber];
  for (const TVarSet& s : proc.varsets)
    if (holds(s)) return &s;
  return nullptr;
}

RowClick DoubleClickGridRow(ConsoleView& view, TContext& ctx, const NodeTable& table, int grid, int row,
                            std::string_view rowName, Role role) {
  RowClick click;
  // A negative row, such as a header, opens nothing.
  if (row < 0) return click;
  // On the overview and application pages only grid 0 opens, and no processor is needed.
  if (view.front == Page::AppOverview || view.front == Page::ApplicationRT) {
    if (grid == 0 && DoubleClickRow(view, ctx, table, row)) click.target = NodeSelected{};
    return click;
  }
  // Every other page needs both a selected processor and the current application; the processor id
  // is filled in before the target, so an empty target still carries it.
  const TProcessor* proc = SelectedProcessor(ctx);
  const TApp* app = ctx.apps.find(ctx.CurApp);
  if (!proc || !app) return click;
  click.processor = proc->id.value();
  switch (view.front) {
    case Page::ProcRT:
      click.target = ProcessorPageRow(view, ctx, table, *proc, grid, row, rowName, role);
      break;
    case Page::VarSetRT:
      // Only the variable grids, kMVGrid through kDVGrid, open a property page; the variable is
      // found by the clicked name.
      if (grid >= kMVGrid && grid <= kDVGrid)
        click.target = OpenProperty(view, ctx, *proc, VariableNamed(*proc, rowName), rowName, role);
      break;
    case Page::EstSheet:
      // The page is used only while the selection is still a valid economic function.
      if (ctx.SelKind == kSelEF && proc->efs.valid(ctx.SelNumber))
        click.target = EFPageRow(view, ctx, *proc, proc->efs[ctx.SelNumber], grid, row, rowName, role);
      break;
    case Page::OPCview:
      click.target = OPCViewRow(*app, *proc, grid, row, role);
      break;
    default:
      break;
  }
  return click;
}

std::optional<PriorityDialog> OpenMatrixPriority(const TProcessor& proc, int model, const MatrixClick& click) {
  // An invalid model number or any target other than the two priority targets gives nothing.
  if (!proc.models.valid(model)) return std::nullopt;
  const TTuning& t = proc.models[model];
  const bool output = click.target == MatrixTarget::OutputPriority;
  if (!output && click.target != MatrixTarget::InputPriority) return std::nullopt;
  // An output priority reads the variable of the clicked column, an input priority the variable of
  // the clicked row.
  const TVar* var = proc.vars.find(output ? ColVar(t, click.column) : RowVar(t, click.row));
  if (!var) return std::nullopt;
  return OpenPriorityDialog(proc, *var, output);
}

}  // namespace velmora::views
