// The variable-set page: its header boxes and the role grids of its two tabs.
#include "views/varset_page.h"

#include <cmath>
#include <span>
#include <string_view>

#include "model/coded_values.h"
#include "model/number_text.h"
#include "views/cells.h"
#include "views/measurement_health.h"
#include "views/operator_edits.h"
#include "views/page_tabs.h"

namespace velmora::views {
namespace {

// Greys the CV limits or setpoint that the variable's optimisation direction does not use.
inline constexpr Colour kGrey = Colour::Rgb(128, 128, 128);

// What a column shows of its row variable.
enum class Field : std::uint8_t {
  Name,
  Comment,
  ProcValue,
  CalcValue,
  SSvalue,
  Prediction,
  Move,
  LL,
  HL,
  SV,
  Unit,
  Status,
  ActMode,
  ReqMode,
  SSdetected,
  Essential,
  MaxMoveUp,
  MaxMoveDown,
  MoveControl,
  MinMove,
  Priority,
  PriorityCV,
  TimeFilterInt,
  TimeFilterReal,
  AverageTime,
  Dash,  // a column kept without a value
};

// Besides its header, the caption is what EditorOf, TextColour, IsMoveLimit and
// NumberFieldOfColumn compare. A caption must therefore match their strings exactly, or the column
// loses its editor and colour.
struct ColumnDef {
  std::string_view caption;
  Field field;
};

using Defs = std::span<const ColumnDef>;

// The first two columns of every grid. BuildGrid fills cells 0 and 1 from these, and VarSetColumns
// gives them widths 150 and 300.
constexpr ColumnDef kFixed[] = {{"Имя", Field::Name}, {"Описание", Field::Comment}};

// The MV and CV control grids end with the same seven columns.
constexpr ColumnDef kMVControl[] = {{"Выходное значение", Field::CalcValue},
                                    {"Установившееся значение", Field::SSvalue},
                                    {"Шаг", Field::Move},
                                    {"LL", Field::LL},
                                    {"HL", Field::HL},
                                    {"Ед.Изм.", Field::Unit},
                                    {"Статус", Field::Status},
                                    {"Активный режим", Field::ActMode},
                                    {"Запрашиваемый режим", Field::ReqMode},
                                    {"Установившийся режим", Field::SSdetected},
                                    {"Значимость", Field::Essential},
                                    {"Время ожидания (Значимость)", Field::Dash}};
// The three move-limit captions here are the ones IsMoveLimit accepts. They are the only number
// editors outside LL, HL and "Уставка".
constexpr ColumnDef kMVTuning[] = {{"Макс. шаг вверх", Field::MaxMoveUp},
                                   {"Макс. шаг вниз", Field::MaxMoveDown},
                                   {"Ограничение по мин. шагу", Field::MoveControl},
                                   {"Мин. шаг", Field::MinMove},
                                   {"Приоритет MV", Field::Priority},
                                   {"Время ожидания (Значимость)", Field::Dash}};
// LL, HL and "Уставка" are coloured and made editable according to the row's optimisation
// direction.
constexpr ColumnDef kCVControl[] = {{"Текущее значение", Field::ProcValue},
                                    {"Установившееся значение", Field::SSvalue},
                                    {"LL", Field::LL},
                                    {"Уставка", Field::SV},
                                    {"HL", Field::HL},
                                    {"Ед.Изм.", Field::Unit},
                                    {"Статус", Field::Status},
                                    {"Активный режим", Field::ActMode},
                                    {"Запрашиваемый режим", Field::ReqMode},
                                    {"Установившийся режим", Field::SSdetected},
                                    {"Значимость", Field::Essential},
                                    {"Время ожидания (Значимость)", Field::Dash}};
// Reads the same CV role list as kCVControl but shows CalcValue, and dashes the setpoint.
constexpr ColumnDef kCVCalcControl[] = {{"Расчетное значение", Field::CalcValue},
                                        {"Установившееся значение", Field::SSvalue},
                                        {"LL", Field::LL},
                                        {"Уставка", Field::Dash},
                                        {"HL", Field::HL},
                                        {"Ед.Изм.", Field::Unit},
                                        {"Статус", Field::Status},
                                        {"Активный режим", Field::ActMode},
                                        {"Запрашиваемый режим", Field::ReqMode},
                                        {"Установившийся режим", Field::SSdetected},
                                        {"Значимость", Field::Essential},
                                        {"Время ожидания (Значимость)", Field::Dash}};
// Shared by both CV grids. TimeFilter appears here as an integer, while the DV tuning grid shows
// it as a fixed real.
constexpr ColumnDef kCVTuning[] = {{"Постоянная времени фильтра", Field::TimeFilterInt},
                                   {"Время усреднения", Field::AverageTime},
                                   {"Kd", Field::Dash},
                                   {"Приоритет CV", Field::PriorityCV}};
// POV rows show the prediction first and dash the steady-state mode.
constexpr ColumnDef kPOVControl[] = {{"Прогнозируемое значение", Field::Prediction},
                                     {"Установившееся значение", Field::SSvalue},
                                     {"Измеренное значение", Field::ProcValue},
                                     {"Ед.Изм.", Field::Unit},
                                     {"Статус", Field::Status},
                                     {"Активный режим", Field::ActMode},
                                     {"Запрашиваемый режим", Field::ReqMode},
                                     {"Установившийся режим", Field::Dash},
                                     {"Значимость", Field::Essential},
                                     {"Время ожидания (Значимость)", Field::Dash}};
constexpr ColumnDef kPOVTuning[] = {{"Ед.Изм.", Field::Unit}, {"Время ожидания (Значимость)", Field::Dash}};
// "Смещение" shows the variable's move value.
constexpr ColumnDef kDVControl[] = {{"Измеренное значение", Field::ProcValue},
                                    {"Смещение", Field::Move},
                                    {"Ед.Изм.", Field::Unit},
                                    {"Статус", Field::Status},
                                    {"Активный режим", Field::ActMode},
                                    {"Запрашиваемый режим", Field::ReqMode},
                                    {"Значимость", Field::Essential},
                                    {"Время ожидания (Значимость)", Field::Dash}};
constexpr ColumnDef kDVTuning[] = {{"Постоянная фильтра", Field::TimeFilterReal},
                                   {"Ед.Изм.", Field::Unit},
                                   {"Время ожидания (Значимость)", Field::Dash}};

// Only a group equal to kGroupTuningIndex picks the tuning columns; every other group picks the
// control columns. A grid value outside the switch gets an empty span, leaving only the two fixed
// columns.
Defs ColumnsAfterFixed(VarSetGrid grid, int group) {
  const bool tuning = group == kGroupTuningIndex;
  switch (grid) {
    case kMVGrid:
      return tuning ? Defs(kMVTuning) : Defs(kMVControl);
    case kCVGrid:
      return tuning ? Defs(kCVTuning) : Defs(kCVControl);
    case kCVCalcGrid:
      return tuning ? Defs(kCVTuning) : Defs(kCVCalcControl);
    case kPOVGrid:
      return tuning ? Defs(kPOVTuning) : Defs(kPOVControl);
    case kDVGrid:
      return tuning ? Defs(kDVTuning) : Defs(kDVControl);
  }
  return {};
}

std::string IntText(double v) {
  // Truncates toward zero: 7.9 gives "7" and -7.9 gives "-7". NaN and infinity give "0".
  return std::isfinite(v) ? std::to_string(static_cast<long long>(std::trunc(v))) : "0";
}

// The essential flag is passed in, because BuildVarSetPage takes it from the set's membership and
// not from the variable.
std::string Text(Field f, const TVar& v, bool essential) {
  switch (f) {
    case Field::Name:
      return v.name;
    case Field::Comment:
      return v.comment;
    case Field::ProcValue:
      return FixedText(v.ProcValue);
    case Field::CalcValue:
      return FixedText(v.CalcValue);
    case Field::SSvalue:
      return FixedText(v.SSvalue);
    case Field::Prediction:
      return FixedText(v.predictionValue);
    case Field::Move:
      return FixedText(v.move);
    case Field::LL:
      return FixedText(v.ControlMin);
    case Field::HL:
      return FixedText(v.ControlMax);
    case Field::SV:
      return FixedText(v.SV);
    case Field::Unit:
      return v.unitstr;
    case Field::Status:
      return VarStatusText(v.varStatus);
    case Field::ActMode:
      return ModeText(v.ActMode);
    case Field::ReqMode:
      return ModeText(v.ReqMode);
    case Field::SSdetected:
      return BoolText(v.SSdetected);
    case Field::Essential:
      return YesNoText(essential);
    case Field::MaxMoveUp:
      return FixedText(v.MaxMoveUp);
    case Field::MaxMoveDown:
      return FixedText(v.MaxMoveDown);
    case Field::MoveControl:
      return BoolText(v.MoveControl);
    case Field::MinMove:
      return FixedText(v.MinMove);
    case Field::Priority:
      return std::to_string(v.priority);
    case Field::PriorityCV:
      return std::to_string(v.priorityCV);
    case Field::TimeFilterInt:
      // The same TimeFilter value is shown as an integer here and in fixed form under
      // TimeFilterReal.
      return std::to_string(v.TimeFilter);
    case Field::TimeFilterReal:
      return FixedText(v.TimeFilter);
    case Field::AverageTime:
      return FixedText(v.averageTime);
    case Field::Dash:
      return "--";
  }
  return {};
}

// Exact match on the caption text. A caption spelt any other way is not a move limit.
bool IsMoveLimit(std::string_view caption) {
  return caption == "Макс. шаг вверх" || caption == "Макс. шаг вниз" || caption == "Мин. шаг";
}

// The editor of a cell, by its column's caption as the console recognises it.
EditorKind EditorOf(std::string_view caption, bool cv_row, std::uint8_t direction, bool numbers_enabled) {
  // The mode and essential lists stay editable even when the set is inactive; only number editors
  // depend on numbers_enabled.
  if (caption == "Запрашиваемый режим") return EditorKind::ModeList;
  if (caption == "Значимость") return EditorKind::EssentialList;
  if (!numbers_enabled) return EditorKind::None;
  // Non-CV rows can always edit their limits. A CV row can edit its limits only when its direction
  // is kOptLim, and its setpoint only when it is kOptSV.
  if (caption == "LL" || caption == "HL")
    return !cv_row || direction == kOptLim ? EditorKind::Number : EditorKind::None;
  if (caption == "Уставка") return !cv_row || direction == kOptSV ? EditorKind::Number : EditorKind::None;
  return IsMoveLimit(caption) ? EditorKind::Number : EditorKind::None;
}

// A CV's limits are black only in LIM, its setpoint only in SV.
Colour TextColour(std::string_view caption, bool cv_row, std::uint8_t direction) {
  // Every cell of a non-CV row is black; CV cells other than the limits and setpoint are black
  // too.
  if (!cv_row) return kBlack;
  if (caption == "LL" || caption == "HL") return direction == kOptLim ? kBlack : kGrey;
  if (caption == "Уставка") return direction == kOptSV ? kBlack : kGrey;
  return kBlack;
}

// Both CV grids list set.CV. A grid value outside the switch falls back to the POV list.
const std::vector<int32_t>& RoleList(const TVarSet& set, VarSetGrid grid) {
  switch (grid) {
    case kMVGrid:
      return set.MV;
    case kCVGrid:
    case kCVCalcGrid:
      return set.CV;
    case kPOVGrid:
      return set.POV;
    case kDVGrid:
      return set.DV;
  }
  return set.POV;
}

Grid BuildGrid(const TProcessor& proc, const TVarSet& set, VarSetGrid which, int group, bool colour_mode,
               const std::vector<char>& essential) {
  // The column list below comes from VarSetColumns with the same grid and group, so each row holds
  // 2 + defs.size() cells and row[i + 2] stays in range.
  const Defs defs = ColumnsAfterFixed(which, group);
  const bool cv_rows = which == kCVGrid || which == kCVCalcGrid;
  // Number editors are turned off for the whole grid while the set's active mode is kModeInactive.
  const bool numbers_enabled = set.ActMode != kModeInactive;
  Grid grid;
  grid.tab = TabOfGrid(which);
  grid.columns = VarSetColumns(which, group);
  const auto& members = RoleList(set, which);
  grid.rows.reserve(members.size());
  for (int32_t n : members) {
    // Member numbers with no variable are skipped, so a grid can have fewer rows than the role
    // list.
    const TVar* var = proc.vars.find(n);
    if (!var) continue;  // a role list left behind by a removed variable shows nothing for it
    const TVar& v = *var;
    // A number outside the essential vector counts as not essential.
    const bool is_essential = n >= 0 && static_cast<std::size_t>(n) < essential.size() && essential[n];
    std::vector<Cell> row(grid.columns.size());
    for (std::size_t i = 0; i < 2; ++i) {
      row[i].text = Text(kFixed[i].field, v, is_essential);
      row[i].background = kWhite;
      row[i].foreground = kBlack;
    }
    // Status 0 gives neither icon nor hint, status 1 a hint only, 2..100 a warning, and above 100
    // a message icon.
    if (v.varStatus >= 2) row[0].icon = v.varStatus > 100 ? CellIcon::Message : CellIcon::Warning;
    if (v.varStatus != 0) row[0].hint = VarStatusText(v.varStatus);
    // Failing reads come first: the status may still say "Ok" while the value is the last good one.
    if (ReadsFailing(v)) {
      row[0].icon = CellIcon::ReadFailure;
      // A read failure replaces the status icon, and its hint goes first, with any status hint on
      // the next line.
      row[0].hint = ReadFailureHint(v) + (row[0].hint.empty() ? "" : "\n" + row[0].hint);
    }
    // With colour mode off, or no colour for the mode, the value columns are white. The two fixed
    // columns are always white.
    const Colour mode_colour = colour_mode ? ModeColour(v.ActMode) : Colour{};
    const Colour background = mode_colour.none ? kWhite : mode_colour;
    for (std::size_t i = 0; i < defs.size(); ++i) {
      Cell& c = row[i + 2];
      c.text = Text(defs[i].field, v, is_essential);
      c.background = background;
      c.foreground = TextColour(defs[i].caption, cv_rows, v.OptimizationDirect);
      c.editor = EditorOf(defs[i].caption, cv_rows, v.OptimizationDirect, numbers_enabled);
      if (c.editor == EditorKind::ModeList) c.items = SetOrVariableModeItems();
      if (c.editor == EditorKind::Number)
        if (const auto field = NumberFieldOfColumn(defs[i].caption)) c.number = NumberFieldValue(v, *field);
      if (c.editor == EditorKind::EssentialList) c.items = EssentialItems();
      // A lower limit above the upper one is kept as typed, but nobody should miss it.
      if ((defs[i].caption == "LL" || defs[i].caption == "HL") && v.ControlMin > v.ControlMax) {
        c.icon = CellIcon::Warning;
        c.hint = std::string(kLimitsCrossedHint);
      }
    }
    grid.rows.push_back(std::move(row));
  }
  return grid;
}

}  // namespace

// The MV and CV grids sit on tab 0; the calculated-CV, POV and DV grids sit on tab 1.
int TabOfGrid(VarSetGrid grid) { return grid == kMVGrid || grid == kCVGrid ? 0 : 1; }

std::vector<Column> VarSetColumns(VarSetGrid grid, int group) {
  // The two fixed columns are 150 and 300 wide, and every column after them is 80.
  std::vector<Column> columns{{std::string(kFixed[0].caption), 150}, {std::string(kFixed[1].caption), 300}};
  for (const ColumnDef& d : ColumnsAfterFixed(grid, group)) columns.push_back({std::string(d.caption), 80});
  return columns;
}

PageSnapshot BuildVarSetPage(const TProcessor& proc, const TVarSet& set, bool colour_mode,
                             std::array<int, 2> group) {
  PageSnapshot page;
  page.page = Page::VarSetRT;
  page.tabs = TabsOf(Page::VarSetRT);
  page.header = {{"Имя набора переменных", set.name},
                 {"Статус", VarSetStatusText(set.status)},
                 {"Активный режим", ModeText(set.ActMode)},
                 {"Запрашиваемый режим", ModeText(set.ReqMode), HeaderKind::DropDown, {"Active", "Inactive"}},
                 {"KPI", IntText(set.KPIVS), HeaderKind::Gauge, {}}};
  // Essential flags by variable number, from the set's members.
  std::vector<char> essential(static_cast<std::size_t>(proc.PVN()) + 1, 0);
  for (int m = 0; m < set.VarN(); ++m) {
    const int32_t n = set.VarID[static_cast<std::size_t>(m)];
    // VarID entries outside 1..PVN are ignored. The flag is read from Essential at the same index
    // m as the VarID entry.
    if (n >= 1 && n <= proc.PVN() && set.Essential[static_cast<std::size_t>(m)])
      essential[static_cast<std::size_t>(n)] = 1;
  }
  // Always five grids in this order. Each takes its tab's group, so group {control, tuning} gives
  // MV and CV control grids and tuning for the other three.
  for (VarSetGrid g : {kMVGrid, kCVGrid, kCVCalcGrid, kPOVGrid, kDVGrid})
    page.grids.push_back(
        BuildGrid(proc, set, g, group[static_cast<std::size_t>(TabOfGrid(g))], colour_mode, essential));
  return page;
}

}  // namespace velmora::views
