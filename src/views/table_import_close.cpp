// The table import's closing step on the engine thread.
#include "views/table_import_close.h"

#include "engine/station.h"
#include "history/audit_log.h"
#include "views/dialog_commands.h"

namespace velmora::views {

bool CloseTableImport(Station& st, std::uint64_t processor, XLSSettings settings,
                      const std::vector<NewVariable>& create, Role role) {
  if (!PermissionsOf(role).tableImport) {
    st.notifier.Message(kTableImportRefused);
    return false;
  }
  const std::optional<ProcessorAt> at = FindProcessorById(st.ctx, processor);
  if (!at) {
    st.notifier.Message(kImportProcessorChanged);
    return false;
  }
  TApp& app = st.ctx.apps[at->app];
  TProcessor& p = app.proc(at->proc);
  const std::string old_file = p.XLSfileName;
  const std::string refusal = CloseImport(p, std::move(settings), create);
  if (!refusal.empty()) {
    st.notifier.Message(refusal);
    return false;
  }
  st.log.LogProcessorChange(log_event::ProcAttributeChange, app.name, p.XLSfileName, old_file, "XLSfileName",
                            p.name);
  return true;
}

}  // namespace velmora::views
