// What the trend view shows of a page besides its points: trend settings, view flags, the legend grid.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/trend_records.h"
#include "views/snapshot.h"

namespace velmora::views {

// One trend as the chart and its legend show it.
struct TrendInfo {
  std::string name;    // nameOfTrend, the series title
  uint32_t color = 0;  // 0x00BBGGRR
  std::string role;    // the variable's role, display form
  std::string unit;
  std::string remark;
  std::string column;  // the archive column feeding the trend ("PV12.ProcValue")
  double k = 1;
  double a0 = 0;
  int penWidth = 1;
  bool columnMissing = false;  // the archive exists and lacks the trend's column
  friend bool operator==(const TrendInfo&, const TrendInfo&) = default;
};

// The current page of one processor.
struct TrendPageInfo {
  int app = 0;  // numbers of the processor shown; 0 when none
  int proc = 0;
  int curPage = 1;
  bool relative = false;  // allInOneCheck
  int pickSeries = 0;     // highlighted trend, 1..trends.size(); 0 none
  std::vector<TrendInfo> trends;
  friend bool operator==(const TrendPageInfo&, const TrendPageInfo&) = default;
};

// The page's settings without its points (columnMissing left false).
TrendPageInfo BuildTrendPageInfo(const TPage& page, int app, int proc, int curPage);
// Marks the trends whose column the processor's archive lacks (reads the header line only; an
// archive that does not exist or cannot be read marks nothing).
void MarkMissingColumns(const TProcessor& proc, TrendPageInfo& info);

// A stored value back in engineering units: (y - a0) / k.
double EngineeringValue(const TrendInfo& t, double y);

// The trend's colour as an RGB colour (red in the lowest byte of 0x00BBGGRR).
Colour TrendColour(uint32_t color);

inline constexpr std::string_view kColumnMissingText = "нет в архиве";

// The legend grid under the chart: "Цвет" (swatch), "Имя тренда", "Тип", "Значение", "Ед.Изм.",
// "Примечание"; one row per trend. `newest` holds each trend's newest stored value (none when it
// has no points); "Значение" shows it in engineering units with up to 15 significant digits, or "-".
// A trend whose archive column is missing says so in "Значение" while it has no points, and
// carries a warning icon with the column's name as hint.
Grid LegendGrid(const TrendPageInfo& page, std::span<const std::optional<double>> newest);

}  // namespace velmora::views
