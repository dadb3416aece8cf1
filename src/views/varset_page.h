// The variable-set page: its header boxes and the role grids of its two tabs.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "model/processor_record.h"
#include "views/snapshot.h"

namespace velmora::views {

// The grids of the page, in page order: tab "Управление" holds the MV and the first CV grid, tab
// "Вычисление" the second CV grid, the POV and the DV grid.
enum VarSetGrid : int { kMVGrid = 0, kCVGrid = 1, kCVCalcGrid = 2, kPOVGrid = 3, kDVGrid = 4 };
// The tab whose parameter group a grid follows (0 "Управление", 1 "Вычисление").
int TabOfGrid(VarSetGrid grid);

// Parameter groups of a tab.
inline constexpr int kGroupControlIndex = 0;
inline constexpr int kGroupTuningIndex = 1;

// The captions of a grid for a parameter group ("Имя" 150 and "Описание" 300, the others 80); any
// group other than tuning counts as control.
std::vector<Column> VarSetColumns(VarSetGrid grid, int group);

// The hint of the LL and HL cells of a variable whose lower limit is above its upper one.
inline constexpr std::string_view kLimitsCrossedHint = "LL больше HL";

// Header "Имя набора переменных", "Статус", "Активный режим", "Запрашиваемый режим", "KPI" (the
// gauge's position, KPIVS without its fraction) and the five grids, one row per member of the role
// in the order of the set's role list. `group` holds the parameter group of each tab.
// Cells: "Имя" and "Описание" black on white; the others black on white, or on the row variable's
// mode colour in colour mode; a CV's "LL" and "HL" grey unless it is in LIM, its "Уставка" grey unless
// in SV. The first cell carries the warning icon for a varStatus of 2..100, the message icon above 100,
// and the status text as hint for any status but 0; a variable whose reads are failing carries the
// read-failure icon instead and ReadFailureHint above the status text. Editors: "Запрашиваемый режим" the
// mode list, "Значимость" the essential list; the number editor on "LL", "HL", "Уставка" and the three move
// limits, none while the set is Inactive, on a CV's "LL"/"HL" only in LIM and "Уставка" only in SV.
// Whether the role lets an editor open is the console's check when it opens.
PageSnapshot BuildVarSetPage(const TProcessor& proc, const TVarSet& set, bool colour_mode,
                             std::array<int, 2> group);

}  // namespace velmora::views
