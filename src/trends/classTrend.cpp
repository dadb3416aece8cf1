// One trend curve: its series, scale conversions, live samples and archive load.
#include "trends/classTrend.h"

#include <algorithm>
#include <cmath>

#include "history/archive_cells.h"
#include "history/archive_query.h"
#include "history/archive_time.h"
#include "model/text_codec.h"
#include "model/u1proc.h"
#include "model/vartype.h"

namespace velmora {

// Returns 0 for an empty series; otherwise the smallest point value, found by a linear scan.
double SeriesMin(const SampleSeries& s) {
  if (s.points.empty()) return 0;
  double lo = s.points.front().value;
  for (const auto& p : s.points) lo = std::min(lo, p.value);
  return lo;
}

double SeriesMax(const SampleSeries& s) {
  if (s.points.empty()) return 0;
  double hi = s.points.front().value;
  for (const auto& p : s.points) hi = std::max(hi, p.value);
  return hi;
}

void AppendPoint(SampleSeries& s, TrendPoint point) {
  auto& v = s.points;
  // Growth is about one eighth plus 16 points. Example: with 64 points at full capacity, capacity
  // becomes 64 + 8 + 16 = 88.
  if (v.size() == v.capacity()) v.reserve(v.size() + v.size() / 8 + 16);
  v.push_back(point);
}

void init(TTrend& t, TVar* PV, TProcessor* proc, std::string_view unitOfMeas, std::string_view comment,
          std::string_view attr, uint32_t color) {
  t.variable = PV;
  t.p = proc;
  t.unitOfMeas = std::string(unitOfMeas);
  t.comments = std::string(comment);
  t.attr = std::string(attr);
  t.color = color;
  // A trend without a variable is named ".attr", for example ".value".
  t.nameOfTrend = (PV != nullptr ? PV->name : std::string()) + "." + t.attr;
}

void assign(TTrend& t, const TTrend& src) {
  if (&t == &src) return;
  t.variable = src.variable;
  t.p = src.p;
  t.unitOfMeas = src.unitOfMeas;
  t.comments = src.comments;
  t.absoluteSize = src.absoluteSize;
  t.nameOfTrend = src.nameOfTrend;
  t.color = src.color;
  t.k = src.k;
  t.delta = src.delta;
  t.a0 = src.a0;
  t.attr = src.attr;
  // The series is deep-copied into t's own series, reusing t's allocation when it has one; a
  // source without a series leaves t without one.
  if (src.series) {
    if (!t.series) t.series = std::make_unique<SampleSeries>();
    *t.series = *src.series;
  } else {
    t.series.reset();
  }
}

// Returns the trend to the absolute view with identity scale (k 1, a0 0) and drops its series.
void clear(TTrend& t) {
  t.variable = nullptr;
  t.p = nullptr;
  t.unitOfMeas.clear();
  t.comments.clear();
  t.nameOfTrend.clear();
  t.attr.clear();
  t.absoluteSize = true;
  t.color = 0;
  t.k = 1;
  t.delta = 0;
  t.a0 = 0;
  t.series.reset();
}

// Maps the series linearly so its maximum lands on max. Example: values 10..30 into 0..100 give
// delta 20, k 5, a0 = 100 - 150 = -50, so 10 becomes 0 and 30 becomes 100. A flat series (delta 0)
// keeps k 1 with a0 = -hi, so every point becomes 0.
void getRelativeView(TTrend& t, double min, double max) {
  // Already relative: a second call would scale the points twice.
  if (!t.absoluteSize) return;
  const double hi = t.series ? SeriesMax(*t.series) : 0;
  const double lo = t.series ? SeriesMin(*t.series) : 0;
  t.delta = std::fabs(hi - lo);
  double k = 1;
  double a0 = -hi;
  if (t.delta != 0) {
    k = std::fabs(max - min) / t.delta;
    a0 = max - hi * k;
    // A band of no width (or a spread beyond the doubles) would lose the curve for good.
    if (!(k > 0) || !std::isfinite(k) || !std::isfinite(a0)) {
      k = 1;
      a0 = max - hi;
    }
  }
  t.k = k;
  t.a0 = a0;
  if (t.series)
    for (auto& p : t.series->points) p.value = p.value * k + a0;
  t.absoluteSize = false;
}

void getAbsoluteView(TTrend& t) {
  if (t.absoluteSize) return;
  // Inverts the relative mapping with the stored k and a0; because the points keep only the scaled
  // values, this is the only way back.
  if (t.series)
    for (auto& p : t.series->points) p.value = (p.value - t.a0) / t.k;
  t.k = 1;
  t.a0 = 0;
  t.absoluteSize = true;
}

std::optional<double> SampleNumber(std::string_view text) { return CellNumber(text); }

void getValueNow(TTrend& t, TimePoint now) {
  if (t.variable == nullptr) return;
  // The attribute is read through the numeric family, so coded values arrive as decimal codes and
  // parse as numbers.
  const std::string text = GetAttrNum(*t.variable, t.attr);
  const auto v = SampleNumber(text);
  if (!v) throw TrendSampleError(t.nameOfTrend + ": '" + text + "' is not a number");
  if (!t.series) {
    t.series = std::make_unique<SampleSeries>();
    t.series->color = t.color;
    t.series->title = t.nameOfTrend;
  }
  // The new sample is scaled with the current k and a0, so it matches points already drawn in the
  // relative view.
  AppendPoint(*t.series, {DateTimeValue(LocalCivilSeconds(now)), *v * t.k + t.a0});
}

std::string ArchiveKey(const TTrend& t) {
  static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
      {"value", "ProcValue"},
      {"oldvalue", "OldProcValue"},
      {"average", "ProcAverage"},
      {"kalman", "KalmanSpeed"},
      {"servicemode", "RemoteLocalStatus"}};
  std::string attr = t.attr;
  // The match ignores case. Example: attr "Value" on a variable with Order 7 gives
  // "PV7.ProcValue"; any other attribute keeps its own spelling.
  const std::string lower = LowerAscii(attr);
  for (const auto& [from, to] : kRenamed)
    if (lower == from) attr = std::string(to);
  const int32_t order = t.variable != nullptr ? t.variable->Order : 0;
  return "PV" + std::to_string(order) + "." + attr;
}

void SetArchiveSeries(TTrend& t, std::vector<TrendPoint> points) {
  if (!t.series) t.series = std::make_unique<SampleSeries>();
  t.series->points = std::move(points);
  t.series->color = t.color;
  t.series->title = t.nameOfTrend;
  t.a0 = 0;
  t.k = 1;
  t.absoluteSize = true;
}

ArchiveReadReport LoadTrendsFromArchive(const TProcessor& proc, std::span<TTrend* const> trends) {
  std::vector<TTrend*> loading;
  std::vector<std::string> keys;
  // Trends that are null or have no variable are skipped; loading and keys stay parallel, one key
  // per loaded trend.
  for (TTrend* t : trends)
    if (t != nullptr && t->variable != nullptr) {
      loading.push_back(t);
      keys.push_back(ArchiveKey(*t));
    }
  ArchiveReadReport report;
  if (loading.empty()) return report;
  // columns[i] is taken as the column for keys[i] and so for loading[i].
  auto columns = LoadColumnSeries(proc.archive.archName, proc.archive.procName, keys, &report);
  for (std::size_t i = 0; i < loading.size(); ++i)
    SetArchiveSeries(*loading[i], std::move(columns[i].points));
  return report;
}

ArchiveReadReport getValueArchive(TTrend& t) {
  if (t.p == nullptr) return {};
  TTrend* one = &t;
  // Wraps the single trend in a one-element span to reuse the batch load.
  return LoadTrendsFromArchive(*t.p, std::span<TTrend* const>(&one, 1));
}

}  // namespace velmora
