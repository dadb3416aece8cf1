// The dialogs' commands on the station, found by identity.
#include "views/dialog_commands.h"

#include "engine/station.h"

namespace velmora::views {
namespace {

TVar* VariableById(TProcessor& proc, std::uint64_t id) {
  for (TVar& v : proc.vars)
    if (v.id.value() == id) return &v;
  return nullptr;
}

// The set shown on the console when it holds the variable, else the first set that holds it.
const TVarSet* SetOf(const TContext& ctx, const TProcessor& proc, const TVar& var) {
  auto holds = [&](const TVarSet& s) {
    for (int32_t order : s.VarOrder)
      if (order == var.Order) return true;
    return false;
  };
  if (ctx.SelKind == kSelVarSet && proc.varsets.valid(ctx.SelNumber) && holds(proc.varsets[ctx.SelNumber]))
    return &proc.varsets[ctx.SelNumber];
  for (const TVarSet& s : proc.varsets)
    if (holds(s)) return &s;
  return nullptr;
}

void Reconnect(Station& st, const ProcessorAt& at) {
  st.RefreshOpc(at.app, at.proc);
  st.ctx.apps[at.app].proc(at.proc).OpcRefreshRequest = true;
}

}  // namespace

std::optional<ProcessorAt> FindProcessorById(const TContext& ctx, std::uint64_t id) {
  for (int a = 1; a <= ctx.AppN(); ++a)
    for (int p = 1; p <= ctx.apps[a].ProcN(); ++p)
      if (ctx.apps[a].processors[p].id.value() == id) return ProcessorAt{a, p};
  return std::nullopt;
}

SaveOutcome SavePropertyPageOn(Station& st, std::uint64_t processor, const PropertyPage& page,
                               const PropertyEdits& edits, Role role) {
  const auto at = FindProcessorById(st.ctx, processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  TProcessor& proc = app.proc(at->proc);
  TVar* var = VariableById(proc, page.variable);
  if (!var) return {false, "Переменная " + page.name + " больше не существует; изменения не применены."};
  return SavePropertyPage(app, proc, SetOf(st.ctx, proc, *var), *var, page, edits, role, &st.log);
}

CellOutcome ApplyCellEditorOn(Station& st, const CellEditor& editor, Role role) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  return ApplyCellEditor(app, app.proc(at->proc), editor, role, &st.log);
}

CellOutcome CheckCellExpressionOn(Station& st, CellEditor& editor) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  return CheckCellExpression(st.ctx.apps[at->app].proc(at->proc), editor);
}

CellOutcome StoreKFunctionOn(Station& st, CellEditor& editor, bool on) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  return StoreKFunction(st.ctx.apps[at->app].proc(at->proc), editor, on);
}

PriorityOutcome ApplyPriorityOn(Station& st, const PriorityDialog& dialog, std::string_view text, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  return ApplyPriority(app, app.proc(at->proc), dialog, text, role, &st.log);
}

TermOutcome ApplyTermOn(Station& st, std::uint64_t processor, const TermDialog& dialog, std::string_view text,
                        Role role) {
  const auto at = FindProcessorById(st.ctx, processor);
  if (!at) return {false, std::string(kProcessorGone)};
  return ApplyTerm(st.ctx.apps[at->app].proc(at->proc), dialog, text, role);
}

LinkOutcome ApplyLinkDialogOn(Station& st, const LinkDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  LinkOutcome out = ApplyLinkDialog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.stored) Reconnect(st, *at);
  return out;
}

WatchdogOutcome ApplyProcessorWatchdogOn(Station& st, const ProcessorWatchdogDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  WatchdogOutcome out = ApplyProcessorWatchdog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.stored) Reconnect(st, *at);
  return out;
}

WatchdogOutcome ApplyMVWatchdogOn(Station& st, const MVWatchdogDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  WatchdogOutcome out = ApplyMVWatchdog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.stored) Reconnect(st, *at);
  return out;
}

ServerOutcome ApplyServerDialogOn(Station& st, const ServerDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return {false, std::string(kProcessorGone)};
  TApp& app = st.ctx.apps[at->app];
  ServerOutcome out = ApplyServerDialog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.stored) Reconnect(st, *at);
  return out;
}

}  // namespace velmora::views
