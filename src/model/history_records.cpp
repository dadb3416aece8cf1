// Set-up of the per-processor timing diagnostics.
#include "model/history_records.h"

namespace velmora {

TTimeDiag ProcessorTimeDiag() {
  TTimeDiag diag;
  diag.mode = 2;
  diag.numOfParts = 4;
  diag.NameList[0] = "OPCRead";
  diag.NameList[1] = "Status";
  diag.NameList[2] = "Execute";
  diag.NameList[3] = "OPCWrite";
  return diag;
}

}  // namespace velmora
