// The processor's control mode list and the "Прогноз" tab: the kept move plan as one small chart per
// CV and MV (the past measured, the planned or predicted future, the limits and the target).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/application_record.h"
#include "views/operator_edits.h"
#include "views/snapshot.h"

namespace velmora {
class TUserLog;
}

namespace velmora::views {

// The processor page's box (beside "Таблица значений переменных") that shows and picks ControlMode;
// its picks travel as header edits of the page under this caption.
inline constexpr std::string_view kControlModeCaption = "Режим управления";
// The list's entries, ControlMode 0 to 3 in order.
std::vector<std::string> ControlModeItems();
// The entry of a stored ControlMode; the entry of 1 for a value above 3 (as the project file reads it).
std::string ControlModeText(std::uint8_t mode);

// The header pick of ControlMode (the entry's position, 0 to 3). Sets the mode, forgets the kept
// plan (a new mode starts from held MVs and a fresh plan), asks the next cycle for a new
// optimisation (the model's states are kept) and records ProcAttributeChange "ControlMode" with the old and
// new value.
Status ApplyControlMode(TContext& ctx, TApp& app, TProcessor& proc, int position, Role role, TUserLog* log);

// One chart of the tab. x counts cycles: the past from -(n-1) to 0 (now), the future from 0 (the
// latest measurement, so the dashed line joins the solid one) to the horizon.
struct PlanChart {
  std::string title;  // "CV TI101" or "MV FC101"
  bool manipulated = false;
  std::vector<ChartPoint> past;
  std::vector<ChartPoint> future;
  std::optional<double> lower, upper;  // limits that bound it (none for an open side)
  double target = 0;
  friend bool operator==(const PlanChart&, const PlanChart&) = default;
};

struct PlanView {
  std::uint8_t controlMode = 0;   // the processor's ControlMode
  std::string status;             // what the plan is doing now, one sentence or two
  std::vector<PlanChart> charts;  // the CVs, then the MVs
  double madeAt = 0;              // when the plan shown was made; the charts change only with it
  friend bool operator==(const PlanView&, const PlanView&) = default;
};

// The view of the processor's kept plan. Charts only in ControlMode 3 and once a plan was made.
PlanView BuildPlanView(const TProcessor& proc);

}  // namespace velmora::views
