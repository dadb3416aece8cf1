// The applications overview page: how many applications are loaded and one row per application.
#include "views/overview_page.h"

#include "model/coded_values.h"
#include "views/cells.h"
#include "views/operator_edits.h"

namespace velmora::views {

PageSnapshot BuildAppOverview(const TContext& ctx, bool colour_mode) {
  PageSnapshot page;
  page.page = Page::AppOverview;
  // The count comes from AppN(), while the rows come from iterating ctx.apps.
  page.title = "Загружено приложений: " + std::to_string(ctx.AppN());
  Grid grid;
  grid.columns = {{"Имя", 150},
                  {"Описание", 450},
                  {"Статус", 150},
                  {"Активный режим", 150},
                  {"Запрашиваемый режим", 150}};
  // Reserves one row per counted application ahead of the loop.
  grid.rows.reserve(static_cast<std::size_t>(ctx.AppN()));
  for (const TApp& app : ctx.apps) {
    std::vector<Cell> row(5);
    row[0].text = app.name;
    row[1].text = app.comment;
    row[2].text = AppStatusText(app.status);
    row[3].text = ModeText(app.ActMode);
    row[4].text = ModeText(app.ReqMode);
    // Only the requested-mode cell is editable, through a mode list built from the application's
    // own mode by AppModeItems.
    row[4].editor = EditorKind::ModeList;
    row[4].items = AppModeItems(app);
    // Colour follows the active mode, not the requested one.
    PaintElementRow(row, colour_mode, app.ActMode);
    grid.rows.push_back(std::move(row));
  }
  page.grids.push_back(std::move(grid));
  return page;
}

}  // namespace velmora::views
