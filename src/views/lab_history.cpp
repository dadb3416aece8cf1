// The laboratory history of an inferential ("Обзор" tab): the periods offered and the rows read.
#include "views/lab_history.h"

#include <chrono>

namespace velmora::views {
namespace {

// CivilSeconds count from 30.12.1899.
constexpr std::chrono::sys_days kDayZero{std::chrono::year{1899} / 12 / 30};

// Moves a civil-seconds time back n calendar months and keeps its time of day.
CivilSeconds MonthsBack(CivilSeconds now, int n) {
  using namespace std::chrono;
  // Floor division, so times before the day zero still split correctly: now = -1 gives day -1 and
  // in_day one second short of a full day, where plain division would give day 0.
  const CivilSeconds day = now >= 0 ? now / kSecondsPerDay : (now - kSecondsPerDay + 1) / kSecondsPerDay;
  const CivilSeconds in_day = now - day * kSecondsPerDay;
  year_month_day ymd{kDayZero + days{day}};
  ymd -= months{n};
  // Subtracting months keeps the day number, so 31 March minus one month is 31 February, which is
  // not ok and is clamped to the last day of February.
  if (!ymd.ok()) ymd = ymd.year() / ymd.month() / last;
  const CivilSeconds back = (sys_days{ymd} - kDayZero).count();
  return back * kSecondsPerDay + in_day;
}

}  // namespace

// Index 1 and every index outside 0..4 share the default branch of one day.
CivilSeconds LabPeriodStart(CivilSeconds now, int period) {
  switch (period) {
    case 0:
      return now - 3600;
    case 2:
      return now - 7 * kSecondsPerDay;
    case 3:
      return MonthsBack(now, 1);
    case 4:
      return MonthsBack(now, 12);
    default:
      return now - kSecondsPerDay;
  }
}

Grid LabHistoryGrid(const std::vector<LabHistoryRow>* rows) {
  Grid grid;
  grid.columns = {{"Время", 150}, {"Принятое значение", 150}, {"Рассчитанное значение", 150}, {"Статус", 150}};
  // A null list still yields the four columns, so the grid shows its headers with no rows.
  if (!rows) return grid;
  grid.rows.reserve(rows->size());
  for (const LabHistoryRow& r : *rows) {
    std::vector<Cell> row(4);
    row[0].text = r.time;
    row[1].text = r.labValue;
    row[2].text = r.procValue;
    grid.rows.push_back(std::move(row));
  }
  return grid;
}

}  // namespace velmora::views
