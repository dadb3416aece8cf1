// The economic-function page: its header boxes and the grids of its three tabs.
#include "views/ef_page.h"

#include "history/archive_cells.h"
#include "model/coded_values.h"
#include "model/number_text.h"
#include "views/cells.h"
#include "views/page_tabs.h"

namespace velmora::views {
namespace {

// Indexed by OptimizationDirect (0, 1, 2); the same list is the drop-down's entries.
const std::vector<std::string> kDirections{"не оптимизировать", "искать минимум", "искать максимум"};

std::vector<Column> ValueColumns() {
  return {{"Имя", 150}, {"Описание", 300}, {"Текущее значение", 80}, {"Установившееся значение", 80}};
}

std::vector<Cell> ValueRow(const TVar* v) {
  std::vector<Cell> row(4);
  // Four empty cells keep the row count equal to the number of terms.
  if (!v) return row;  // a term left behind by a removed variable
  row[0].text = v->name;
  row[1].text = v->comment;
  row[2].text = FixedText(v->ProcValue);
  row[3].text = FixedText(v->SSvalue);
  return row;
}

}  // namespace

PageSnapshot BuildEFPage(const TProcessor& proc, const TEF& ef, const LabHistoryState& history) {
  const TVar* out = proc.vars.find(ef.outputID);
  // A missing output variable counts as not Lab and gives an empty "Расчетное значение" row.
  const bool is_lab = out && out->io == kKindLab;
  PageSnapshot page;
  page.page = Page::EstSheet;
  page.tabs = TabsOf(Page::EstSheet);
  // The "Обзор" tab stays in the tab list but is hidden unless the output is a Lab variable.
  page.tabs[kEFHistoryTab].visible = is_lab;
  const std::string direction =
      ef.OptimizationDirect < kDirections.size() ? kDirections[ef.OptimizationDirect] : std::string();
  page.header = {{"Имя переменной", ef.name},
                 {"Способ оптимизации", direction, HeaderKind::DropDown, kDirections},
                 {"Оптимизация", ef.DirectionInUse ? "Вкл" : "Откл", HeaderKind::DropDown, {"Вкл", "Откл"}},
                 {"Статус", EFStatusText(ef.status)},
                 {"Текущий режим", ef.ActMode != kModeActive ? "Inactive" : "Active"},
                 {"Запрашиваемый режим", ModeText(ef.ReqMode), HeaderKind::DropDown, {"Active", "Inactive"}}};

  Grid output;
  output.tab = kEFParamsTab;
  output.caption = "Расчетное значение";
  output.columns = ValueColumns();
  output.rows.push_back(ValueRow(out));

  Grid terms;
  terms.tab = kEFParamsTab;
  terms.caption = "Переменные";
  terms.columns = ValueColumns();
  terms.rows.reserve(static_cast<std::size_t>(ef.PVNum()));
  // One row per PVID entry, in that order, including entries whose variable no longer exists.
  for (int32_t n : ef.PVID) terms.rows.push_back(ValueRow(proc.vars.find(n)));

  Grid lab;
  lab.tab = kEFParamsTab;
  // The lab grid is always added, empty when not Lab, so each grid keeps its EFGridIndex position.
  if (is_lab) {
    lab.caption = "Лабораторный анализ";
    lab.columns = {{"Верхний предел", 120}, {"Нижний предел", 120}, {"Время последнего анализа", 150}, {"Значение", 120}};
    std::vector<Cell> row(4);
    row[0].text = ArchiveRealText(out->LabHiLimit);
    row[1].text = ArchiveRealText(out->LabLoLimit);
    row[2].text = out->LabTime;
    row[3].text = ArchiveRealText(out->LabLastValue);
    lab.rows.push_back(std::move(row));
  }

  Grid model;
  model.tab = kEFModelTab;
  model.columns = {{"Переменная", 150}, {"Коэффициент", 150}};
  model.rows.reserve(static_cast<std::size_t>(ef.PVNum()) + 1);
  for (int t = 0; t < ef.PVNum(); ++t) {
    const TVar* v = proc.vars.find(ef.PVID[static_cast<std::size_t>(t)]);
    std::vector<Cell> row(2);
    row[0].text = v ? v->name : std::string();
    // A coefficient missing from K shows as zero. For example, with three terms and two
    // coefficients, the third row shows "K=" followed by ArchiveRealText(0.0).
    row[1].text = "K=" + ArchiveRealText(t < static_cast<int>(ef.K.size()) ? ef.K[static_cast<std::size_t>(t)] : 0.0);
    model.rows.push_back(std::move(row));
  }
  {
    // The constant row always comes last, so the model grid holds PVNum() + 1 rows.
    std::vector<Cell> row(2);
    row[0].text = "Свободный член";
    row[1].text = FixedText(ef.c);
    model.rows.push_back(std::move(row));
  }

  // The stored history is shown only when it was read for this function's identity and the output
  // is Lab. Otherwise LabHistoryGrid gets null.
  const bool ours = history.ef == ef.id.value();
  Grid lab_history = LabHistoryGrid(is_lab && ours ? history.rows.get() : nullptr);
  lab_history.tab = kEFHistoryTab;

  // This order must match EFGridIndex.
  page.grids = {std::move(output), std::move(terms), std::move(lab), std::move(model), std::move(lab_history)};
  return page;
}

}  // namespace velmora::views
