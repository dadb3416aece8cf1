// One trend page: up to 10 trends at positions 1..numOfVar.
#include "trends/trend_page_ops.h"

#include <exception>
#include <vector>

#include "trends/trend_series.h"

namespace velmora {
namespace {

bool HasTrends(const TPage& page) { return page.numOfVar > 0; }

}  // namespace

bool addTrend(TPage& page, TVar* PV, std::string_view unitOfMeas, std::string_view comment,
              std::string_view attr, uint32_t color) {
  // Slots are 1-based: trend n lives in variables[n], so the new trend goes to numOfVar + 1 and
  // slot 0 is never used.
  if (page.numOfVar >= kMaxTrendsPerPage) return false;
  auto trend = std::make_unique<TTrend>();
  init(*trend, PV, page.p, unitOfMeas, comment, attr, color);
  page.variables[page.numOfVar + 1] = std::move(trend);
  ++page.numOfVar;
  page.used = true;
  return true;
}

bool editTrend(TPage& page, int id, TVar* PV, std::string_view unitOfMeas, std::string_view comment,
               std::string_view attr, uint32_t color) {
  if (id < 1 || id > page.numOfVar || !page.variables[id]) return false;
  // init resets only names, links and colour; the series, k, a0 and view flag are kept, so the
  // trend keeps its curve and scale.
  init(*page.variables[id], PV, page.p, unitOfMeas, comment, attr, color);
  return true;
}

void deleteTrend(TPage& page, int id) {
  if (id < 1 || id > kMaxTrendsPerPage || id > page.numOfVar || !page.variables[id]) return;
  // Later trends move down one slot. Example: with 4 trends, deleting 2 moves 3 to 2 and 4 to 3,
  // frees slot 4 and leaves numOfVar 3.
  for (int i = id; i < page.numOfVar; ++i) page.variables[i] = std::move(page.variables[i + 1]);
  page.variables[page.numOfVar].reset();
  --page.numOfVar;
  if (page.numOfVar == 0) page.used = false;
}

void cleanPage(TPage& page) {
  for (auto& t : page.variables) t.reset();
  page.numOfVar = 0;
  page.used = false;
}

void preparePenWidth(TPage& page) {
  for (int i = 1; i <= page.numOfVar; ++i)
    if (page.variables[i] && page.variables[i]->series)
      page.variables[i]->series->penWidth = i == page.pickSeries ? 4 : 1;
}

void allInOne(TPage& page) {
  // The allInOneCheck test keeps the view change from being applied twice.
  if (!HasTrends(page) || page.allInOneCheck) return;
  for (int i = 1; i <= page.numOfVar; ++i)
    if (page.variables[i]) getRelativeView(*page.variables[i]);
  page.allInOneCheck = true;
  page.pickSeries = 1;
  preparePenWidth(page);
}

void autoSize(TPage& page) {
  if (!HasTrends(page) || !page.allInOneCheck) return;
  for (int i = 1; i <= page.numOfVar; ++i)
    if (page.variables[i]) getAbsoluteView(*page.variables[i]);
  page.allInOneCheck = false;
  page.pickSeries = 0;
  preparePenWidth(page);
}

void getValueNow(TPage& page, TimePoint now) {
  if (!page.used || !HasTrends(page)) return;
  std::exception_ptr failure;
  for (int i = 1; i <= page.numOfVar; ++i) {
    if (!page.variables[i]) continue;
    try {
      // Only TrendSampleError is collected; any other exception leaves the loop at once, and
      // loadCheck then stays unchanged.
      getValueNow(*page.variables[i], now);
    } catch (const TrendSampleError&) {
      if (!failure) failure = std::current_exception();
    }
  }
  // loadCheck is set before the stored failure is raised, so a page with one bad sample still
  // counts as loaded.
  page.loadCheck = true;
  if (failure) std::rethrow_exception(failure);
}

ArchiveReadReport getValueArchive(TPage& page) {
  if (!page.used || !HasTrends(page)) return {};
  std::vector<TTrend*> trends;
  // Empty slots go in as null pointers, which LoadTrendsFromArchive skips.
  for (int i = 1; i <= page.numOfVar; ++i) trends.push_back(page.variables[i].get());
  ArchiveReadReport report;
  // Without a processor nothing is read, yet the page is still marked loaded and absolute.
  if (const TProcessor* proc = page.p) report = LoadTrendsFromArchive(*proc, trends);
  page.loadCheck = true;
  // The archive load puts every loaded trend in the absolute view, so the page flag follows.
  page.allInOneCheck = false;
  return report;
}

void assign(TPage& page, const TPage& src) {
  if (&page == &src) return;
  for (int i = 1; i <= src.numOfVar; ++i) {
    const TTrend* from = src.variables[i].get();
    if (from == nullptr) continue;
    // Positions stay contiguous, so a missing trend i is the next one to add.
    if (!page.variables[i])
      addTrend(page, from->variable, from->unitOfMeas, from->comments, from->attr, from->color);
    if (page.variables[i]) assign(*page.variables[i], *from);
  }
  // Slots beyond the source's count are freed so that no stale trend stays past numOfVar.
  for (int i = src.numOfVar + 1; i <= kMaxTrendsPerPage; ++i) page.variables[i].reset();
  // Set after the copy loop because addTrend raised numOfVar for each trend it created.
  page.numOfVar = src.numOfVar;
  page.used = src.used;
  page.allInOneCheck = src.allInOneCheck;
  page.p = src.p;
  page.pickSeries = src.pickSeries;
}

}  // namespace velmora
