// Creation of a variable record with the catalogue's defaults.
#include "model/vartype.h"

namespace velmora {

void InitVarDefaults(TVar& v) {
  v = TVar{};
  for (const CatalogueRow& row : Catalogue()) SetAttrText(v, row.Key, row.Default);
  v.InitValue = v.ProcValue;
  v.HighRateCount = 0;
  v.LowRateCount = 0;
}

}  // namespace velmora
