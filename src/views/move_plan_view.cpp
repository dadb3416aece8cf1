// The control mode list and the "Прогноз" tab's charts of the kept move plan.
#include "views/move_plan_view.h"

#include <cmath>

#include "history/audit_log.h"
#include "views/roles.h"

namespace velmora::views {
namespace {

// A limit at or beyond this size is an open side: nothing to draw.
constexpr double kOpenLimit = 1e19;

// NaN, infinities and magnitudes of 1e19 or more give no value: -1e20 shows no lower line, while
// 5.0 shows 5.0.
std::optional<double> ShownLimit(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= kOpenLimit) return std::nullopt;
  return v;
}

// With 3 past samples, past x runs -2, -1, 0. The future starts with (0, latest sample) so both
// lines join, then future step k sits at x = k+1. With no past samples, the future starts at x =
// 1.
PlanChart ChartOf(const TPlanTrack& t, bool manipulated) {
  PlanChart c;
  c.title = (manipulated ? "MV " : "CV ") + t.name;
  c.manipulated = manipulated;
  const auto n = static_cast<int>(t.past.size());
  c.past.reserve(t.past.size());
  for (int i = 0; i < n; ++i)
    c.past.push_back({static_cast<double>(i - n + 1), t.past[static_cast<std::size_t>(i)]});
  c.future.reserve(t.future.size() + 1);
  if (!t.past.empty()) c.future.push_back({0, t.past.back()});
  for (std::size_t k = 0; k < t.future.size(); ++k)
    c.future.push_back({static_cast<double>(k + 1), t.future[k]});
  c.lower = ShownLimit(t.lower);
  c.upper = ShownLimit(t.upper);
  c.target = t.target;
  return c;
}

// Plan statuses are given only in mode 3. The horizon is the first CV's future length, otherwise
// the first MV's, otherwise 0.
std::string StatusOf(const TProcessor& proc) {
  if (proc.ControlMode != 3)
    return "План ходов строится только в режиме управления «" + ControlModeText(3) + "»; сейчас «" +
           ControlModeText(proc.ControlMode) + "».";
  const TMovePlan& plan = proc.plan;
  switch (plan.state) {
    case PlanState::None:
      return "План ещё не построен: MV удерживаются до первого расчёта.";
    case PlanState::Apply: {
      const std::size_t horizon =
          plan.cvs.empty() ? (plan.mvs.empty() ? 0 : plan.mvs[0].future.size()) : plan.cvs[0].future.size();
      return "План построен на " + std::to_string(horizon) +
             " тактов вперёд: применяется его первый ход, остальные пересчитываются на следующем такте. "
             "Сплошная линия: измерения, пунктир: план (MV) и прогноз (CV), красные линии: границы, "
             "зелёная: цель установившегося режима.";
    }
    case PlanState::Hold:
      return "План не построен: " + plan.reason + ". MV удерживаются; показан последний построенный план.";
    case PlanState::Fallback:
      return "План не строится " + std::to_string(plan.failures) + " тактов подряд (" + plan.reason +
             "): MV следуют установившемуся режиму, как в режиме 2.";
  }
  // Reached only for a state outside the listed ones.
  return {};
}

}  // namespace

std::vector<std::string> ControlModeItems() {
  return {"0: прогноз", "1: поиск оптимума", "2: статический ЛП", "3: динамический план"};
}

// Any mode above 3 shows the entry of 1.
std::string ControlModeText(std::uint8_t mode) {
  const auto items = ControlModeItems();
  return items[mode < items.size() ? mode : 1];
}

// The permission check comes first, so a refused role gets Refused even for an out-of-range or
// unchanged position. An unchanged position stores and records nothing.
Status ApplyControlMode(TContext& ctx, TApp& app, TProcessor& proc, int position, Role role, TUserLog* log) {
  if (!PermissionsOf(role).controlMode) return Status::Refused;
  if (position < 0 || position > 3 || position == proc.ControlMode) return Status::Unchanged;
  // Kept before the overwrite so the record can carry the old value.
  const std::uint8_t old = proc.ControlMode;
  proc.ControlMode = static_cast<std::uint8_t>(position);
  // The kept plan goes back to its default-constructed state together with the mode change.
  proc.plan = TMovePlan{};
  // The next cycle optimises every processor again; the model's states stay as they are.
  ctx.FirstCalc = true;
  proc.OptFirstRun = true;
  // Recording is optional, and the new position goes before the old one in the call.
  if (log)
    log->LogProcessorChange(log_event::ProcAttributeChange, app.name, std::to_string(position),
                            std::to_string(old), "ControlMode", proc.name);
  return Status::Done;
}

// The status is always filled, even when there are no charts; madeAt and the charts are set
// together, CVs first, then MVs.
PlanView BuildPlanView(const TProcessor& proc) {
  PlanView v;
  v.controlMode = proc.ControlMode;
  v.status = StatusOf(proc);
  if (proc.ControlMode != 3 || proc.plan.state == PlanState::None) return v;
  v.madeAt = proc.plan.madeAt;
  v.charts.reserve(proc.plan.cvs.size() + proc.plan.mvs.size());
  for (const TPlanTrack& t : proc.plan.cvs) v.charts.push_back(ChartOf(t, false));
  for (const TPlanTrack& t : proc.plan.mvs) v.charts.push_back(ChartOf(t, true));
  return v;
}

}  // namespace velmora::views
