// The hint of a measurement whose reads fail and the count of such measurements of a processor.
#include "views/measurement_health.h"

namespace velmora::views {
namespace {

// "чтение", "чтения" or "чтений" as the count asks.
std::string_view ReadsWord(long long n) {
  const long long tens = n % 100, units = n % 10;
  if (tens >= 11 && tens <= 14) return "чтений";
  if (units == 1) return "чтение";
  if (units >= 2 && units <= 4) return "чтения";
  return "чтений";
}

}  // namespace

std::string ReadFailureHint(const TVar& var) {
  if (!ReadsFailing(var)) return {};
  return std::string(kUnreadableCaption) + ": " + std::to_string(var.BadReadCount) + " " +
         std::string(ReadsWord(var.BadReadCount)) + " подряд";
}

int UnreadableMeasurements(const TProcessor& proc) {
  int n = 0;
  for (const TVar& v : proc.vars)
    if (ReadsFailing(v)) ++n;
  return n;
}

}  // namespace velmora::views
