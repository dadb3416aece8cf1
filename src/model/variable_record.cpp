// Creation of a variable record with the catalogue's defaults.
#include "model/variable_record.h"

#include <cmath>

namespace velmora {

void InitVarDefaults(TVar& v) {
  v = TVar{};
  for (const CatalogueRow& row : Catalogue()) SetAttrText(v, row.Key, row.Default);
  v.InitValue = v.ProcValue;
  v.HighRateCount = 0;
  v.LowRateCount = 0;
}

void SetUpVarAverages(TVar& v) {
  // Example: averageTime 4.4 rounds to 4, giving Kalman 2/5 = 0.4; zero, negative or NaN fails the
  // n >= 1 test, so n = 1 and Kalman = 1.
  double n = std::nearbyint(v.averageTime);
  if (!(n >= 1)) n = 1;
  v.Kalman = 2 / (n + 1);
  // All previous and current averages start from ProcAverage, so the first cycle sees no change in
  // them.
  v.CalcAverage = v.OldCalcAverage = v.OldCalcValue = v.OldProcAverage = v.ProcAverage;
  v.CorrValue = v.CalcValue + v.innovation;
  v.CorrAverage = v.OldCorrAverage = v.OldCorrValue = v.CorrValue;
  v.SSdetected = true;
  v.EventType = kEventNone;
}

}  // namespace velmora
