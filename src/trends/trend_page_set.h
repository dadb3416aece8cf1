// TTrends' operations: the 30 pages of a processor, page moves, and their archive load in one read.
#pragma once

#include <optional>

#include "history/archive_reader.h"
#include "history/archive_time.h"
#include "model/trend_records.h"

namespace velmora {

// Create: 30 empty pages of processor p, page 1 current.
void ResetTrends(TTrends& trends, TProcessor* p);

// Page pageNum (1..30) becomes current; any other number changes nothing.
void openPage(TTrends& trends, int pageNum);
// One page on or back, staying within 1..30.
void nextPage(TTrends& trends);
void prevPage(TTrends& trends);

// The archive load of every used page (pages 1..30) of the processor, reading its archive once for
// all their trends: the rows from `from` on (all when not given). Nothing changes when the archive
// cannot be read (ArchiveError).
ArchiveReadReport loadFromArchive(TTrends& trends, std::optional<CivilSeconds> from = std::nullopt);

// Deletes, on every page, the trends drawing a variable that is about to be removed, so that no
// trend keeps a reference to it. Call before the variable is removed.
void RemoveTrendsOfVariable(TTrends& trends, const TVar* variable);

}  // namespace velmora
