// Measurement health: the hint of a variable whose reads fail and how many of a processor's do.
// A read fails when the last read of the variable's value link was not Good.
#pragma once

#include <string>
#include <string_view>

#include "model/processor_record.h"

namespace velmora::views {

// The caption of the processor page's header box that counts the unreadable measurements.
inline constexpr std::string_view kUnreadableCaption = "Нет связи с OPC";

// Whether the last read of the variable's value link was not Good (BadReadCount counts such reads
// in a row; a variable never read has none). The station acts on its last good value meanwhile and
// sheds it only after timeLimit of them, so the console says so from the first one.
inline bool ReadsFailing(const TVar& var) { return var.BadReadCount > 0; }

// "Нет связи с OPC: N чтений подряд" (the count's Russian plural: 1 чтение, 3 чтения, 5 чтений) for
// a variable whose reads are failing; empty otherwise.
std::string ReadFailureHint(const TVar& var);

// How many variables of the processor have their reads failing.
int UnreadableMeasurements(const TProcessor& proc);

}  // namespace velmora::views
