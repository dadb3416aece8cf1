// The dialogs' commands on the station, found by identity.
#include "views/dialog_commands.h"

#include "engine/station.h"
#include "views/page_double_click.h"

namespace velmora::views {
namespace {

// Linear search by identity. It returns null when no variable matches, and the caller turns that
// into a refusal.
TVar* VariableById(TProcessor& proc, std::uint64_t id) {
  for (TVar& v : proc.vars)
    if (v.id.value() == id) return &v;
  return nullptr;
}

// Two steps: the station's refresh now, and the OpcRefreshRequest flag left set for the engine to
// act on later.
void Reconnect(Station& st, const ProcessorAt& at) {
  st.RefreshOpc(at.app, at.proc);
  st.ctx.apps[at.app].proc(at.proc).OpcRefreshRequest = true;
}

}  // namespace

// Applications and processors are numbered from 1, and the first match wins. The returned numbers
// hold only until the lists change, so every command below looks them up again at the moment it
// runs.
std::optional<ProcessorAt> FindProcessorById(const TContext& ctx, std::uint64_t id) {
  for (int a = 1; a <= ctx.AppN(); ++a)
    for (int p = 1; p <= ctx.apps[a].ProcN(); ++p)
      if (ctx.apps[a].processors[p].id.value() == id) return ProcessorAt{a, p};
  return std::nullopt;
}

Outcome SavePropertyPageOn(Station& st, std::uint64_t processor, const PropertyPage& page,
                           const PropertyEdits& edits, Role role) {
  const auto at = FindProcessorById(st.ctx, processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  TProcessor& proc = app.proc(at->proc);
  // The variable is found by identity, not position, so a page opened before the variables were
  // reordered still reaches the same variable.
  TVar* var = VariableById(proc, page.variable);
  if (!var)
    return Outcome::Refused("Переменная " + page.name + " больше не существует; изменения не применены.");
  // The set argument is whatever SetShowingVariable returns for the context, processor and found
  // variable. The audit entry goes to the station's log.
  return SavePropertyPage(app, proc, SetShowingVariable(st.ctx, proc, *var), *var, page, edits, role, &st.log);
}

Outcome ApplyCellEditorOn(Station& st, const CellEditor& editor, Role role) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  // Only the processor is located here; the editor's own contents are checked inside
  // ApplyCellEditor.
  return ApplyCellEditor(app, app.proc(at->proc), editor, role, &st.log);
}

Outcome CheckCellExpressionOn(Station& st, CellEditor& editor) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  // This one and StoreKFunction take no role and no log, so nothing is checked for the role or
  // audited at this level.
  return CheckCellExpression(st.ctx.apps[at->app].proc(at->proc), editor);
}

Outcome StoreKFunctionOn(Station& st, CellEditor& editor, bool on) {
  const auto at = FindProcessorById(st.ctx, editor.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  return StoreKFunction(st.ctx.apps[at->app].proc(at->proc), editor, on);
}

Outcome ApplyPriorityOn(Station& st, const PriorityDialog& dialog, std::string_view text, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  return ApplyPriority(app, app.proc(at->proc), dialog, text, role, &st.log);
}

Outcome ApplyTermOn(Station& st, std::uint64_t processor, const TermDialog& dialog, std::string_view text,
                    Role role) {
  const auto at = FindProcessorById(st.ctx, processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  // The economic function is located by ApplyTerm itself, which also checks the role. No log is
  // passed.
  return ApplyTerm(st.ctx.apps[at->app].proc(at->proc), dialog, text, role);
}

Outcome ApplyLinkDialogOn(Station& st, const LinkDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  Outcome out = ApplyLinkDialog(app, app.proc(at->proc), dialog, role, &st.log);
  // The reconnect happens only on success, so a refused or failed store leaves the OPC connection
  // as it was. The same holds for the three dialogs below.
  if (out.ok()) Reconnect(st, *at);
  return out;
}

Outcome ApplyProcessorWatchdogOn(Station& st, const ProcessorWatchdogDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  Outcome out = ApplyProcessorWatchdog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.ok()) Reconnect(st, *at);
  return out;
}

Outcome ApplyMVWatchdogOn(Station& st, const MVWatchdogDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  Outcome out = ApplyMVWatchdog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.ok()) Reconnect(st, *at);
  return out;
}

Outcome ApplyServerDialogOn(Station& st, const ServerDialog& dialog, Role role) {
  const auto at = FindProcessorById(st.ctx, dialog.processor);
  if (!at) return Outcome::Refused(std::string(kProcessorGone));
  TApp& app = st.ctx.apps[at->app];
  Outcome out = ApplyServerDialog(app, app.proc(at->proc), dialog, role, &st.log);
  if (out.ok()) Reconnect(st, *at);
  return out;
}

}  // namespace velmora::views
