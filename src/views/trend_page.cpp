// The trend page's settings for the chart and its legend grid.
#include "views/trend_page.h"

#include "history/archive_cells.h"
#include "history/archive_query.h"
#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/processor_record.h"
#include "model/variable_record.h"
#include "trends/trend_series.h"

namespace velmora::views {

// Reads slots 1..numOfVar of page.variables and skips empty slots, so `trends` can hold fewer
// entries than numOfVar. columnMissing stays false here; MarkMissingColumns sets it in a separate
// pass.
TrendPageInfo BuildTrendPageInfo(const TPage& page, int app, int proc, int curPage) {
  TrendPageInfo info;
  info.app = app;
  info.proc = proc;
  info.curPage = curPage;
  info.relative = page.allInOneCheck;
  info.pickSeries = page.pickSeries;
  for (int i = 1; i <= page.numOfVar; ++i) {
    const TTrend* t = page.variables[i].get();
    if (t == nullptr) continue;
    TrendInfo ti;
    ti.name = t->nameOfTrend;
    ti.color = t->color;
    // A trend without a variable shows "-" as its role and gets an empty column key, and
    // MarkMissingColumns never flags an empty key.
    ti.role = t->variable != nullptr ? RoleText(t->variable->role) : "-";
    ti.unit = t->unitOfMeas;
    ti.remark = t->comments;
    ti.column = t->variable != nullptr ? ArchiveKey(*t) : std::string();
    ti.k = t->k;
    ti.a0 = t->a0;
    // A trend that has no series yet takes its width from the highlight: 4 for the picked slot, 1
    // for every other slot.
    ti.penWidth = t->series ? t->series->penWidth : (i == page.pickSeries ? 4 : 1);
    info.trends.push_back(std::move(ti));
  }
  return info;
}

void MarkMissingColumns(const TProcessor& proc, TrendPageInfo& info) {
  std::vector<std::string> keys;
  // Keys go in trend order, so found[i] answers trends[i].
  for (const auto& t : info.trends) keys.push_back(t.column);
  const auto found = ArchiveHasColumns(proc.archive.archName, proc.archive.procName, keys);
  // With no answer from the archive, every flag keeps the value it already had.
  if (!found) return;
  for (std::size_t i = 0; i < info.trends.size(); ++i)
    info.trends[i].columnMissing = !info.trends[i].column.empty() && !(*found)[i];
}

// Example: k 2, a0 10, stored 30 gives (30 - 10) / 2 = 10.
double EngineeringValue(const TrendInfo& t, double y) { return (y - t.a0) / t.k; }

Colour TrendColour(uint32_t color) {
  // Example: 0xF0CAA6 gives Rgb(166, 202, 240).
  return Colour::Rgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

Grid LegendGrid(const TrendPageInfo& page, std::span<const std::optional<double>> newest) {
  Grid g;
  g.columns = {{"Цвет", 40},      {"Имя тренда", 150}, {"Тип", 50},
               {"Значение", 150}, {"Ед.Изм.", 70},     {"Примечание", 200}};
  for (std::size_t i = 0; i < page.trends.size(); ++i) {
    const TrendInfo& t = page.trends[i];
    std::vector<Cell> row(6);
    row[0].background = TrendColour(t.color);
    row[1].text = t.name;
    row[2].text = t.role;
    // `newest` may be shorter than the trend list. Rows past its end and trends with no value fall
    // back to "-", or to the missing-column text.
    if (i < newest.size() && newest[i]) {
      std::string text;
      // Uses a comma as the decimal separator, as FixedTwoDecimals does.
      AppendArchiveReal(text, EngineeringValue(t, *newest[i]), ',');
      row[3].text = text;
    } else {
      row[3].text = t.columnMissing ? std::string(kColumnMissingText) : "-";
    }
    // The warning is set even when a value is shown, so it stays visible after points arrive.
    if (t.columnMissing) {
      row[1].icon = CellIcon::Warning;
      row[1].hint = "В архиве нет столбца " + t.column;
      row[3].hint = row[1].hint;
    }
    row[4].text = t.unit;
    row[5].text = t.remark;
    g.rows.push_back(std::move(row));
  }
  return g;
}

}  // namespace velmora::views
