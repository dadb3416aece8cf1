// The application page: its header boxes and one row per processor.
#include "views/application_page.h"

#include "model/coded_values.h"
#include "model/number_text.h"
#include "views/cells.h"
#include "views/operator_edits.h"

namespace velmora::views {

// Rows follow the order of app.processors. The header's fourth field is the only drop-down, and
// its items come from AppModeItems.
PageSnapshot BuildApplicationPage(const TApp& app, bool colour_mode) {
  PageSnapshot page;
  page.page = Page::ApplicationRT;
  page.header = {{"Имя приложения", app.name},
                 {"Состояние", AppStatusText(app.status)},
                 {"Активный режим", ModeText(app.ActMode)},
                 {"Запрашиваемый режим", ModeText(app.ReqMode), HeaderKind::DropDown, AppModeItems(app)}};
  Grid grid;
  grid.columns = {{"Имя", 150},           {"Описание", 450},           {"Статус", 80},
                  {"Активный режим", 80}, {"Запрашиваемый режим", 80}, {"KPI", 80},
                  {"Inital Req", 80}};
  grid.rows.reserve(static_cast<std::size_t>(app.ProcN()));
  for (const TProcessor& proc : app.processors) {
    std::vector<Cell> row(7);
    row[0].text = proc.name;
    // A processor in trouble (no active sets, watchdog) is flagged in its first cell.
    if (proc.status >= kProcNoActiveSets) {
      row[0].icon = CellIcon::Message;
      row[0].hint = ProcStatusText(proc.status);
    }
    row[1].text = proc.comment;
    row[2].text = ProcStatusText(proc.status);
    row[3].text = ModeText(proc.ActMode);
    row[4].text = ModeText(proc.ReqMode);
    // Only the requested-mode cell has an editor. Its list comes from ProcessorModeItems, which
    // depends on both the application and the processor.
    row[4].editor = EditorKind::ModeList;
    row[4].items = ProcessorModeItems(app, proc);
    row[5].text = FixedText(proc.KPIPr);
    row[6].text = "--";
    // Painting comes after all texts are set, because PaintElementRow changes only the colours.
    PaintElementRow(row, colour_mode, proc.ActMode);
    grid.rows.push_back(std::move(row));
  }
  page.grids.push_back(std::move(grid));
  return page;
}

}  // namespace velmora::views
