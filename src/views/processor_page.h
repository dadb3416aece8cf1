// The processor page: header boxes, the sets, the two economic-function grids, the watchdog grids
// and the diagnostics chart's points.
#pragma once

#include <vector>

#include "model/application_record.h"
#include "views/diagnostics_chart.h"
#include "views/snapshot.h"

namespace velmora::views {

// The page's tabs, in order.
enum ProcTab : int {
  kSetsTab = 0,      // "Наборы переменных"
  kEFTab = 1,        // "Косвенные измерения"
  kModelTab = 2,     // "Матрица управлений"
  kDiagTab = 3,      // "Диагностика"
  kWatchdogTab = 4,  // "Сторожевые таймеры"
  kTrendsTab = 5,    // "Тренды"
  kPlanTab = 6,      // "Прогноз"
};
// The page's grids, in page order.
enum ProcGrid : int { kSetsGrid = 0, kLabGrid = 1, kEFGrid = 2, kProcWDGrid = 3, kMVWDGrid = 4 };

// Header of the watchdog grids: light blue.
inline constexpr Colour kWatchdogHeader = Colour::Rgb(176, 176, 255);

// Header "Имя контроллера", "Статус", "Активный режим", "Запрашиваемый режим" (drop-down), "KPI" (a
// gauge at KPIPr without its fraction), "Нет связи с OPC" (how many variables have their reads
// failing); the seven tabs; the grids:
// - sets: "Имя" 150, "Описание" 450, "Статус", "Активный режим", "Запрашиваемый режим", "Значимость",
//   "KPI" (2 decimals), rows painted by mode in colour mode, the message icon and the status text as
//   hint for a set whose status is 2 or more;
// - "Лабораторные измерения" (functions whose output is a Lab variable: "Тип" "Lab", "Статус" "-")
//   and "Экономические функции" (the others: "Тип" the output's kind, "Статус" "--"), "Имя" 60,
//   "Описание" 450; direction in its Russian form, both mode columns "Active"/"Inactive" by the
//   function's optimisation switch;
// - the processor watchdog (one row) and the MV watchdogs, black on white under a light blue header.
// The chart gets the processor's timing series (see
// TakeDiagnostics).
PageSnapshot BuildProcessorPage(const TProcessor& proc, bool colour_mode, DiagCursor* cursor = nullptr);

}  // namespace velmora::views
