// Links of a processor: DV read-backs and copies from other processors' variables.
#pragma once

#include "model/u1app.h"

namespace velmora {

// For every link in order: a read link of a DV copies ProcValue into SSvalue and CalcValue;
// a link from another processor copies the source attribute's text into the linked attribute.
// Links whose variables do not exist are skipped. A conversion error ends the pass (the read
// stage reports it).
void ProcessLinks(TApp& app, TProcessor& proc);

}  // namespace velmora
