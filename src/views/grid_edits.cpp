// Grid edits found again on the engine thread and applied through the operator's commands.
#include "views/grid_edits.h"

#include "views/move_plan_view.h"
#include "views/varset_page.h"

namespace velmora::views {
namespace {

// The same caption names both the mode column of the grids and the mode box of the headers.
constexpr std::string_view kModeColumn = "Запрашиваемый режим";
constexpr std::string_view kEssentialColumn = "Значимость";
constexpr int kSetsGrid = 0;  // the processor page's grid of variable sets

// kGone is used when the page's element is not found by identity. kMoved is used when the edited
// row no longer shows the element it named.
const std::string kGone = "Элемент больше не загружен: изменение не применено.";
const std::string kMoved = "Строка показывает уже другой элемент: изменение не применено.";

// Shared by FindProcessor, which leaves set null, and FindSet.
struct SetPlace {
  TApp* app = nullptr;
  TProcessor* proc = nullptr;
  TVarSet* set = nullptr;
};

TApp* FindApp(TContext& ctx, std::uint64_t id) {
  for (TApp& app : ctx.apps)
    if (app.id.value() == id) return &app;
  return nullptr;
}

SetPlace FindProcessor(TContext& ctx, std::uint64_t id) {
  for (TApp& app : ctx.apps)
    for (TProcessor& proc : app.processors)
      if (proc.id.value() == id) return {&app, &proc, nullptr};
  return {};
}

SetPlace FindSet(TContext& ctx, std::uint64_t id) {
  for (TApp& app : ctx.apps)
    for (TProcessor& proc : app.processors)
      for (TVarSet& set : proc.varsets)
        if (set.id.value() == id) return {&app, &proc, &set};
  return {};
}

// Maps a grid to its role list. Both CV grids use CV, so their row numbers index the same list.
// Any other grid gives null, which the caller refuses as kMoved.
const std::vector<int32_t>* RoleMembers(const TVarSet& set, int grid) {
  switch (grid) {
    case kMVGrid:
      return &set.MV;
    case kCVGrid:
    case kCVCalcGrid:
      return &set.CV;
    case kPOVGrid:
      return &set.POV;
    case kDVGrid:
      return &set.DV;
    default:
      return nullptr;
  }
}

// A refusal gets the fixed message; every other status passes through with an empty message.
Outcome Result(Status status) {
  if (status == Status::Refused)
    return Outcome::Refused("Изменение запрещено для этой роли или в этом режиме.");
  return {status, {}};
}

Outcome VariableEdit(TContext& ctx, const GridEdit& e, Role role, TUserLog* log) {
  const SetPlace place = FindSet(ctx, e.pageElement);
  if (!place.set) return Outcome::Refused(kGone);
  const auto* members = RoleMembers(*place.set, e.grid);
  // The row must be inside the role list as it is now.
  if (!members || e.row < 0 || e.row >= static_cast<int>(members->size())) return Outcome::Refused(kMoved);
  const int n = (*members)[static_cast<std::size_t>(e.row)];
  // The entry must be a valid 1-based variable number whose name still equals the row's name, so a
  // row now showing another variable is refused.
  if (n < 1 || n > place.proc->PVN() || place.proc->var(n).name != e.rowName) return Outcome::Refused(kMoved);
  TVar& var = place.proc->var(n);
  if (e.column == kModeColumn)
    return Result(ApplyVariableMode(*place.app, *place.proc, var, e.text, role, log));
  if (e.column == kEssentialColumn) {
    // The essential flag is addressed by position in the set's VarID, not in the role list, so
    // that position is searched for. If it is absent, the edit is refused.
    for (int m = 0; m < place.set->VarN(); ++m)
      if (place.set->VarID[static_cast<std::size_t>(m)] == n)
        return Result(ApplyVariableEssential(*place.app, *place.proc, *place.set, m, e.entry, role, log));
    return Outcome::Refused(kMoved);
  }
  // Remaining columns are tried as number fields. A column that is none of these changes nothing.
  if (const auto field = NumberFieldOfColumn(e.column))
    return Result(ApplyNumber(*place.app, *place.proc, *place.set, var, *field, e.text, role, log));
  return Result(Status::Unchanged);
}

struct EFPlace {
  TApp* app = nullptr;
  TProcessor* proc = nullptr;
  TEF* ef = nullptr;
};

EFPlace FindEF(TContext& ctx, std::uint64_t id) {
  for (TApp& app : ctx.apps)
    for (TProcessor& proc : app.processors)
      for (TEF& ef : proc.efs)
        if (ef.id.value() == id) return {&app, &proc, &ef};
  return {};
}

constexpr std::string_view kDirectionCaption = "Способ оптимизации";
constexpr std::string_view kSwitchCaption = "Оптимизация";

}  // namespace

// Says which header boxes may be edited for each page and role; every other page allows none.
bool HeaderAllowed(Page page, std::string_view caption, Role role) {
  const Permissions p = PermissionsOf(role);
  switch (page) {
    case Page::ApplicationRT:
      return caption == kModeColumn && p.applicationMode;
    case Page::ProcRT:
      // The processor page has two editable boxes, each with its own permission.
      return (caption == kModeColumn && p.processorMode) || (caption == kControlModeCaption && p.controlMode);
    case Page::VarSetRT:
      return caption == kModeColumn && p.variableSetMode;
    case Page::EstSheet:
      return (caption == kModeColumn || caption == kDirectionCaption || caption == kSwitchCaption) &&
             p.economicFunctionSettings;
    default:
      return false;
  }
}

// The element is looked up first, so a gone element is refused even for a caption that edits
// nothing. An unknown caption breaks out to Unchanged.
Outcome ApplyHeaderEdit(TContext& ctx, const HeaderEdit& e, Role role, TUserLog* log) {
  switch (e.page) {
    case Page::ApplicationRT: {
      TApp* app = FindApp(ctx, e.element);
      if (!app) return Outcome::Refused(kGone);
      if (e.caption != kModeColumn) break;
      return Result(ApplyAppMode(*app, e.text, ModeSource::Header, role, log));
    }
    case Page::ProcRT: {
      const SetPlace place = FindProcessor(ctx, e.element);
      if (!place.proc) return Outcome::Refused(kGone);
      if (e.caption == kControlModeCaption)
        return Result(ApplyControlMode(ctx, *place.app, *place.proc, e.entry, role, log));
      if (e.caption != kModeColumn) break;
      return Result(ApplyProcessorMode(*place.app, *place.proc, e.text, ModeSource::Header, role, log));
    }
    case Page::VarSetRT: {
      const SetPlace place = FindSet(ctx, e.element);
      if (!place.set) return Outcome::Refused(kGone);
      if (e.caption != kModeColumn) break;
      return Result(ApplySetMode(*place.app, *place.proc, *place.set, e.text, ModeSource::Header, role, log));
    }
    case Page::EstSheet: {
      const EFPlace place = FindEF(ctx, e.element);
      if (!place.ef) return Outcome::Refused(kGone);
      if (e.caption == kDirectionCaption)
        return Result(ApplyEFDirection(ctx, *place.app, *place.proc, *place.ef, e.entry, role));
      if (e.caption == kSwitchCaption)
        return Result(ApplyEFSwitch(ctx, *place.app, *place.proc, *place.ef, e.text == "Вкл", role));
      if (e.caption == kModeColumn)
        return Result(ApplyEFMode(ctx, *place.app, *place.proc, *place.ef, e.text, role));
      break;
    }
    default:
      break;
  }
  return Result(Status::Unchanged);
}

// On the application page the mode column edits its processors, so it needs processorMode. On the
// processor page only the sets grid is editable.
bool EditorAllowed(Page page, int grid, std::string_view column, Role role) {
  const Permissions p = PermissionsOf(role);
  switch (page) {
    case Page::AppOverview:
      return column == kModeColumn && p.applicationMode;
    case Page::ApplicationRT:
      return column == kModeColumn && p.processorMode;
    case Page::ProcRT:
      if (grid != kSetsGrid) return false;
      if (column == kModeColumn) return p.variableSetMode;
      return column == kEssentialColumn && p.essentialFlags;
    case Page::VarSetRT: {
      if (column == kModeColumn) return p.variableMode;
      if (column == kEssentialColumn) return p.essentialFlags;
      const auto field = NumberFieldOfColumn(column);
      if (!field) return false;
      // Move limits need moveLimits; every other number field needs limitsAndSetpoint.
      return IsMoveLimit(*field) ? p.moveLimits : p.limitsAndSetpoint;
    }
    default:
      return false;
  }
}

Outcome ApplyGridEdit(TContext& ctx, const GridEdit& e, Role role, TUserLog* log) {
  switch (e.page) {
    case Page::AppOverview: {
      if (e.column != kModeColumn) break;
      // Rows are 0-based and applications 1-based: row 0 edits apps[1]. The name check refuses the
      // edit when the list has changed since the row was shown.
      if (e.row < 0 || e.row >= ctx.AppN() || ctx.apps[e.row + 1].name != e.rowName)
        return Outcome::Refused(kMoved);
      return Result(ApplyAppMode(ctx.apps[e.row + 1], e.text, ModeSource::Grid, role, log));
    }
    case Page::ApplicationRT: {
      if (e.column != kModeColumn) break;
      TApp* app = FindApp(ctx, e.pageElement);
      if (!app) return Outcome::Refused(kGone);
      // The same row-to-number rule and name check apply to the application's processors.
      if (e.row < 0 || e.row >= app->ProcN() || app->proc(e.row + 1).name != e.rowName)
        return Outcome::Refused(kMoved);
      return Result(ApplyProcessorMode(*app, app->proc(e.row + 1), e.text, ModeSource::Grid, role, log));
    }
    case Page::ProcRT: {
      if (e.grid != kSetsGrid) break;
      const SetPlace place = FindProcessor(ctx, e.pageElement);
      if (!place.proc) return Outcome::Refused(kGone);
      // Likewise for the processor's variable sets.
      if (e.row < 0 || e.row >= place.proc->VSN() || place.proc->varsets[e.row + 1].name != e.rowName)
        return Outcome::Refused(kMoved);
      TVarSet& set = place.proc->varsets[e.row + 1];
      if (e.column == kModeColumn)
        return Result(ApplySetMode(*place.app, *place.proc, set, e.text, ModeSource::Grid, role, log));
      // ApplySetEssential takes no log, so this edit leaves no audit entry here.
      if (e.column == kEssentialColumn) return Result(ApplySetEssential(set, e.entry, role));
      break;
    }
    case Page::VarSetRT:
      // Variable-set pages resolve the row through the grid's role list.
      return VariableEdit(ctx, e, role, log);
    default:
      break;
  }
  return Result(Status::Unchanged);
}

}  // namespace velmora::views
