// The project commands of the console's menu, checked again on the engine thread.
#include "views/project_commands.h"

#include "engine/station.h"

namespace velmora::views {

void LoadProjectOn(Station& st, const std::filesystem::path& file, Role role) {
  if (st.ctx.apps.full() || !PermissionsOf(role).loadApplication) return;
  st.Load(file);
}

void SaveProjectOn(Station& st, Role role) {
  if (st.ctx.CurApp < 1 || !PermissionsOf(role).saveApplication) return;
  st.Save(st.ctx.CurApp);
}

void SaveProjectAsOn(Station& st, const std::filesystem::path& chosen, Role role) {
  if (st.ctx.CurApp < 1 || !PermissionsOf(role).saveApplication) return;
  st.SaveAs(st.ctx.CurApp, chosen);
}

}  // namespace velmora::views
