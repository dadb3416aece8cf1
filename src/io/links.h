// Links of a processor: DV read-backs, copies from other processors' variables, the link value texts.
#pragma once

#include <string>
#include <vector>

#include "model/application_record.h"

namespace velmora {

// For every link in order: a read link of a DV copies ProcValue into SSvalue and CalcValue;
// a link from another processor copies the source attribute's text into the linked attribute.
// Links whose variables do not exist are skipped. A conversion error ends the pass (the read
// stage reports it).
void ProcessLinks(TApp& app, TProcessor& proc);

// The value column of the link list, one text per link in order: the last written text of a link to
// a tag, the last read text of a link from a tag or from another processor ("-" after a failure).
std::vector<std::string> RefreshLinkValues(const TProcessor& proc);

}  // namespace velmora
