// The page set of a processor.
#include "trends/trend_page_set.h"

#include <vector>

#include "trends/trend_page_ops.h"
#include "trends/trend_series.h"

namespace velmora {

void ResetTrends(TTrends& trends, TProcessor* p) {
  // Each element of pages is cleared and linked to p, and page flags are reset, since cleanPage
  // leaves them as they were.
  for (auto& page : trends.pages) {
    cleanPage(page);
    page.allInOneCheck = false;
    page.pickSeries = 0;
    page.loadCheck = false;
    page.p = p;
  }
  trends.p = p;
  trends.curPage = 1;
}

void openPage(TTrends& trends, int pageNum) {
  // Outside 1..kTrendPages nothing changes, so nextPage on the last page and prevPage on page 1
  // stay put.
  if (pageNum >= 1 && pageNum <= kTrendPages) trends.curPage = static_cast<int16_t>(pageNum);
}

void nextPage(TTrends& trends) { openPage(trends, trends.curPage + 1); }

void prevPage(TTrends& trends) { openPage(trends, trends.curPage - 1); }

ArchiveReadReport loadFromArchive(TTrends& trends, std::optional<CivilSeconds> from) {
  std::vector<TTrend*> all;
  std::vector<TPage*> loaded;
  for (int n = 1; n <= kTrendPages; ++n) {
    TPage& page = trends.pages[n];
    // Unused or empty pages are left out of the read and keep their loadCheck and view flags.
    if (!page.used || page.numOfVar == 0) continue;
    loaded.push_back(&page);
    for (int i = 1; i <= page.numOfVar; ++i) all.push_back(page.variables[i].get());
  }
  ArchiveReadReport report;
  // All trends of all used pages share one archive read; an ArchiveError raised here leaves before
  // any page flag is set.
  if (trends.p != nullptr && !all.empty()) report = LoadTrendsFromArchive(*trends.p, all, from);
  for (TPage* page : loaded) {
    page->loadCheck = true;
    page->allInOneCheck = false;
  }
  return report;
}

void RemoveTrendsOfVariable(TTrends& trends, const TVar* variable) {
  if (variable == nullptr) return;
  for (auto& page : trends.pages)
    for (int i = page.numOfVar; i >= 1; --i)
      if (page.variables[i] && page.variables[i]->variable == variable) deleteTrend(page, i);
}

}  // namespace velmora
