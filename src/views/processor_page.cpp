// The processor page: header boxes, the sets, the two economic-function grids, the watchdog grids
// and the diagnostics chart's points.
#include "views/processor_page.h"

#include <cmath>
#include <cstdlib>

#include "history/archive_cells.h"
#include "model/coded_values.h"
#include "model/number_text.h"
#include "views/cells.h"
#include "views/measurement_health.h"
#include "views/operator_edits.h"
#include "views/page_tabs.h"

namespace velmora::views {
namespace {

// Truncates toward zero and drops the fraction, so 87.9 shows as 87 and -3.7 as -3. NaN or
// infinity shows "0" and never reaches the cast, which is undefined for a non-finite value.
std::string GaugeText(double v) {
  return std::isfinite(v) ? std::to_string(static_cast<long long>(std::trunc(v))) : "0";
}

// Builds one row per variable set, in the order of proc.varsets. When colour_mode is on,
// PaintElementRow colours each row from the set's active mode.
Grid SetsGrid(const TProcessor& proc, bool colour_mode) {
  Grid grid;
  grid.tab = kSetsTab;
  grid.columns = {{"Имя", 150},
                  {"Описание", 450},
                  {"Статус", 80},
                  {"Активный режим", 80},
                  {"Запрашиваемый режим", 80},
                  {"Значимость", 80},
                  {"KPI", 80}};
  // VSN() only sizes the buffer in advance; the loop below still walks varsets itself.
  grid.rows.reserve(static_cast<std::size_t>(proc.VSN()));
  for (const TVarSet& set : proc.varsets) {
    std::vector<Cell> row(7);
    row[0].text = set.name;
    // Statuses from kVarSetNoMV upward put the message icon on the name cell, with the status text
    // as its hint.
    if (set.status >= kVarSetNoMV) {
      row[0].icon = CellIcon::Message;
      row[0].hint = VarSetStatusText(set.status);
    }
    row[1].text = set.comment;
    row[2].text = VarSetStatusText(set.status);
    row[3].text = ModeText(set.ActMode);
    row[4].text = ModeText(set.ReqMode);
    // Only the requested-mode and essential cells carry editors; the other five cells of the row
    // stay read-only.
    row[4].editor = EditorKind::ModeList;
    row[4].items = SetOrVariableModeItems();
    row[5].text = YesNoText(set.VSEssential != 0);
    row[5].editor = EditorKind::EssentialList;
    row[5].items = EssentialItems();
    row[6].text = FixedText(set.KPIVS, 2);
    PaintElementRow(row, colour_mode, set.ActMode);
    grid.rows.push_back(std::move(row));
  }
  return grid;
}

// Returns an empty grid with the columns both function grids share. BuildProcessorPage makes two
// of them, which differ only in caption and fills them with rows.
Grid EFGrid(std::string caption) {
  Grid grid;
  grid.tab = kEFTab;
  grid.caption = std::move(caption);
  grid.columns = {{"Имя", 60},
                  {"Описание", 450},
                  {"Тип", 80},
                  {"Направление оптимизации", 80},
                  {"Статус", 80},
                  {"Активный режим", 80},
                  {"Запрашиваемый режим", 80}};
  return grid;
}

// Server IDs are 1-based: ID 1 reads servers[0]. An ID of 0, a negative one or one beyond
// ServerN() gives an empty name instead of indexing out of range.
std::string ServerName(const TProcessor& proc, int32_t id) {
  return id >= 1 && id <= proc.ServerN() ? proc.servers[static_cast<std::size_t>(id - 1)].name
                                         : std::string();
}

// Every data cell black on white.
std::vector<Cell> PlainRow(std::vector<std::string> texts) {
  std::vector<Cell> row(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    row[i].text = std::move(texts[i]);
    row[i].background = kWhite;
    row[i].foreground = kBlack;
  }
  return row;
}

// Always exactly one row, for the processor's own watchdog link, named after the processor with a
// ".WD" suffix.
Grid ProcessorWatchdogGrid(const TProcessor& proc) {
  Grid grid;
  grid.tab = kWatchdogTab;
  grid.headerBackground = kWatchdogHeader;
  grid.columns = {{"Имя", 150},
                  {"Источник", 150},
                  {"Тэг IsAlive", 200},
                  {"Тэг ItIsAlive", 200},
                  {"Время ожидания связи", 80},
                  {"Предельное время ожидания связи", 80}};
  // The lag of the echoed counter; computed wide, the counters are read from outside.
  const long long lag = std::llabs(static_cast<long long>(proc.isAlive) - proc.heIsAlive - 1);
  // Worked lag: isAlive 10 and heIsAlive 9 give |10 - 9 - 1| = 0, while heIsAlive 7 gives 2.
  grid.rows.push_back(PlainRow({proc.name + ".WD", ServerName(proc, proc.WDServerID), proc.IsAliveTag,
                                proc.ItIsAliveTag, std::to_string(lag), ArchiveRealText(proc.AliveTime)}));
  return grid;
}

// One row per entry of proc.wdlinks, in that order. A link whose VarID finds no variable still
// gets a row, with the name, comment and written value left empty.
Grid MVWatchdogGrid(const TProcessor& proc) {
  Grid grid;
  grid.tab = kWatchdogTab;
  grid.headerBackground = kWatchdogHeader;
  grid.columns = {{"Переменная", 150},
                  {"Комментарий", 200},
                  {"Источник", 150},
                  {"Тэг сторожа(чтение)", 200},
                  {"Тэг запрос на включение(запись)", 200},
                  {"Действие", 80},
                  {"Значение (чтение)", 80},
                  {"Значение (запись)", 80}};
  grid.rows.reserve(proc.wdlinks.size());
  for (const TWDLink& wd : proc.wdlinks) {
    // find gives null for an unknown ID, and every cell that reads v checks for it.
    const TVar* v = proc.vars.find(wd.VarID);
    grid.rows.push_back(
        PlainRow({v ? v->name : std::string(), v ? v->comment : std::string(), ServerName(proc, wd.ServerID),
                  wd.Tag, wd.TagReqMode, WDActionText(wd.Action), std::to_string(wd.PrevValue),
                  v ? std::to_string(v->ReqMode) : std::string()}));
  }
  return grid;
}

}  // namespace

// Pushes the grids in the numbering of ProcGrid: sets 0, lab functions 1, economic functions 2,
// processor watchdog 3, MV watchdogs 4.
PageSnapshot BuildProcessorPage(const TProcessor& proc, bool colour_mode, DiagCursor* cursor) {
  PageSnapshot page;
  page.page = Page::ProcRT;
  page.tabs = TabsOf(Page::ProcRT);
  page.header = {
      {"Имя контроллера", proc.name},
      {"Статус", ProcStatusText(proc.status)},
      {"Активный режим", ModeText(proc.ActMode)},
      {"Запрашиваемый режим", ModeText(proc.ReqMode), HeaderKind::DropDown, {ModeText(proc.ReqMode)}},
      {"KPI", GaugeText(proc.KPIPr), HeaderKind::Gauge, {}},
      {std::string(kUnreadableCaption), std::to_string(UnreadableMeasurements(proc))}};
  // Five grids, one for each ProcGrid entry.
  page.grids.reserve(5);
  page.grids.push_back(SetsGrid(proc, colour_mode));

  Grid lab = EFGrid("Лабораторные измерения");
  Grid econ = EFGrid("Экономические функции");
  for (const TEF& ef : proc.efs) {
    const TVar* out = proc.vars.find(ef.outputID);
    // A function counts as lab only when its output variable exists and is of kind kKindLab. A
    // function with no output variable goes to the economic grid.
    const bool is_lab = out && out->io == kKindLab;
    std::vector<Cell> row(7);
    row[0].text = ef.name;
    row[1].text = ef.comment;
    row[2].text = is_lab ? "Lab" : VarKindText(out ? out->io : uint8_t{255});
    row[3].text = OptDirectRussian(ef.OptimizationDirect);
    row[4].text = is_lab ? "-" : "--";
    // Both mode columns get the same text, chosen by DirectionInUse alone.
    row[5].text = row[6].text = ef.DirectionInUse ? "Active" : "Inactive";
    (is_lab ? lab : econ).rows.push_back(std::move(row));
  }
  page.grids.push_back(std::move(lab));
  page.grids.push_back(std::move(econ));
  page.grids.push_back(ProcessorWatchdogGrid(proc));
  page.grids.push_back(MVWatchdogGrid(proc));
  // The chart points come from proc.diag for this processor's id. cursor may be null, as the
  // header's default argument allows.
  page.chart = TakeDiagnostics(proc.diag, proc.id.value(), cursor);
  return page;
}

}  // namespace velmora::views
