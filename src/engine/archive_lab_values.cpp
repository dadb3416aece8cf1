// The lab-value look-up of the economic functions, answered from the process archive.
#include "engine/archive_lab_values.h"

#include <cmath>

#include "history/archive_query.h"
#include "history/archive_time.h"
#include "model/number_text.h"

namespace velmora {

std::optional<double> ArchiveLabValues::ValueAt(const TProcessor& proc, std::string_view date,
                                                std::string_view time, std::string_view column) {
  const auto day = ParseArchiveDate(date);
  const auto clock = ParseArchiveTimeOfDay(time);
  if (!day || !clock || proc.archive.archName.empty()) return std::nullopt;
  std::string cell;
  ArchiveReadReport report;
  try {
    cell = FindArchiveValue(proc.archive, *day + *clock, column, OrderCheck::kOffTick, &report);
  } catch (const std::exception&) {
    return std::nullopt;  // an archive that cannot be read holds no lab reference
  }
  if (notifier_ != nullptr && !report.damage.empty())
    notifier_->MessageList("Archive of processor " + proc.name + " (" + proc.archive.archName +
                           "): " + report.Summary());
  // Only a number cell counts: digits with a sign, a decimal mark and an exponent.
  if (cell.find_first_of("0123456789") == std::string::npos ||
      cell.find_first_not_of("0123456789,.-+Ee") != std::string::npos)
    return std::nullopt;
  const double value = TextToReal(cell);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace velmora
