// TPage's operations: adding, editing and deleting trends, the page views, samples and page copies.
#pragma once

#include <cstdint>
#include <string_view>

#include "history/archive_reader.h"
#include "model/ports.h"
#include "model/trend_records.h"

namespace velmora {

// A trend at position numOfVar + 1 set up with the page's processor; false (nothing changed) when
// the page holds 10 trends.
bool addTrend(TPage& page, TVar* PV, std::string_view unitOfMeas, std::string_view comment,
              std::string_view attr, uint32_t color);
// Sets up trend id (1..numOfVar) anew; its series and scale stay. False for another id.
bool editTrend(TPage& page, int id, TVar* PV, std::string_view unitOfMeas, std::string_view comment,
               std::string_view attr, uint32_t color);
// Frees trend id and moves the later ones down; `used` goes false with the last trend. An id outside
// 1..10 or without a trend is ignored; pickSeries is not adjusted.
void deleteTrend(TPage& page, int id);
// Frees every trend: numOfVar 0, not used.
void cleanPage(TPage& page);

// To the relative view (0..100 for every curve), highlighting trend 1; nothing when the page has no
// trends or is relative already.
void allInOne(TPage& page);
// Back to the absolute view, no highlight; nothing when the page has no trends or is absolute.
void autoSize(TPage& page);
// Pen width 4 for trend pickSeries, 1 for the others.
void preparePenWidth(TPage& page);

// Live samples of every trend of a used page; loadCheck set. A sample that fails does not stop the
// page's other trends; the first failure is raised (TrendSampleError) after them.
void getValueNow(TPage& page, TimePoint now);
// Archive load of the page's trends in one read of the archive; loadCheck set, absolute view.
ArchiveReadReport getValueArchive(TPage& page);

// Makes page a copy of src (trends with their series, numOfVar, used, allInOneCheck, p, pickSeries;
// loadCheck stays).
void assign(TPage& page, const TPage& src);

}  // namespace velmora
