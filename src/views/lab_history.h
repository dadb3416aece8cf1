// The laboratory history of an inferential ("Обзор" tab): the periods offered and the rows read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "history/archive_query.h"
#include "history/archive_time.h"
#include "views/snapshot.h"

namespace velmora::views {

inline constexpr std::array<std::string_view, 5> kLabPeriods{"Час", "Сутки", "Неделя", "Месяц", "Год"};
inline constexpr int kDefaultLabPeriod = 1;  // "Сутки"
inline constexpr std::string_view kLabShowButton = "Показать";

// The start of the period `period` (an index into kLabPeriods) that ends at `now`: an hour, a day or
// a week back, or the same time of the day a calendar month or year back (the 31st of a month
// without one taking that month's last day). A period outside the list counts as "Сутки".
CivilSeconds LabPeriodStart(CivilSeconds now, int period);

// The rows last read for an economic function; read only when the operator asks ("Показать").
struct LabHistoryState {
  uint64_t ef = 0;  // ElementId value of the function they were read for; 0 for none
  int period = kDefaultLabPeriod;
  std::shared_ptr<const std::vector<LabHistoryRow>> rows;
};

// The grid "Время", "Принятое значение", "Рассчитанное значение", "Статус" of the rows (none when
// `rows` is null); the status column stays empty, the archive keeps no status of a lab value.
Grid LabHistoryGrid(const std::vector<LabHistoryRow>* rows);

}  // namespace velmora::views
