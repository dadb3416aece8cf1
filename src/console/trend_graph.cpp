// Trend curves for QCustomPlot: point storage and the per-pixel sampling that keeps long curves fast.
#include "console/trend_graph.h"

#include <algorithm>
#include <cmath>

namespace velmora::console {
namespace {

constexpr double kUnixDayZero = 25569;  // 1.1.1970 in days since 30.12.1899
constexpr double kDay = 86400;

bool KeyLess(const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; }

}  // namespace

double KeyOfTime(double dateTime) { return (dateTime - kUnixDayZero) * kDay; }
double TimeOfKey(double key) { return key / kDay + kUnixDayZero; }

void TrendData::Widen(double value) {
  if (std::isnan(value)) return;
  if (!any_) {
    lo_ = hi_ = value;
    any_ = true;
    return;
  }
  lo_ = std::min(lo_, value);
  hi_ = std::max(hi_, value);
}

void TrendData::Take(const std::vector<TrendPoint>& points) {
  mData = QVector<QCPGraphData>();
  mPreallocSize = 0;
  mPreallocIteration = 0;
  any_ = false;
  mData.reserve(static_cast<qsizetype>(points.size()));
  bool sorted = true;
  double last = -INFINITY;
  for (const TrendPoint& p : points) {
    const double key = KeyOfTime(p.time);
    sorted = sorted && key >= last;
    last = key;
    mData.append(QCPGraphData(key, p.value));
    Widen(p.value);
  }
  if (!sorted) std::stable_sort(mData.begin(), mData.end(), KeyLess);
}

void TrendData::Append(std::span<const TrendPoint> points) {
  for (const TrendPoint& p : points) {
    const QCPGraphData d(KeyOfTime(p.time), p.value);
    Widen(p.value);
    if (size() > 0 && d.key < (mData.constEnd() - 1)->key) {
      add(d);  // merged in time order
      continue;
    }
    // Grows by an eighth, so a long curve holds little spare room.
    if (mData.size() == mData.capacity()) mData.reserve(mData.size() + mData.size() / 8 + 16);
    mData.append(d);
  }
}

bool TrendData::ValueRange(double& lo, double& hi) const {
  lo = lo_;
  hi = hi_;
  return any_;
}

std::size_t TrendData::HeldBytes() const {
  return static_cast<std::size_t>(mData.capacity()) * sizeof(QCPGraphData);
}

TrendGraph::TrendGraph(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPGraph(keyAxis, valueAxis), data_(new TrendData) {
  setData(data_.staticCast<QCPGraphDataContainer>());
}

void TrendGraph::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                      const QCPGraphDataContainer::const_iterator& begin,
                                      const QCPGraphDataContainer::const_iterator& end) const {
  if (lineData == nullptr) return;
  lineData->clear();
  QCPAxis* keyAxis = mKeyAxis.data();
  if (keyAxis == nullptr || begin == end) return;
  const qsizetype count = end - begin;
  const double lower = keyAxis->range().lower;
  const double upper = keyAxis->range().upper;
  const double pixels = std::max(1, keyAxis->axisRect()->width());
  if (count <= 4 * static_cast<qsizetype>(pixels) || !(upper > lower)) {
    lineData->reserve(count);
    for (auto it = begin; it != end; ++it) lineData->append(*it);
    return;
  }
  const double step = (upper - lower) / pixels;
  lineData->reserve(static_cast<qsizetype>(pixels) * 4 + 8);
  const QCPGraphData* p = &*begin;
  const QCPGraphData* const stop = p + count;
  while (p < stop) {
    // The column of p: [edge - step, edge).
    const double edge = lower + (std::floor((p->key - lower) / step) + 1) * step;
    const QCPGraphData* q = p;
    double lo = INFINITY, hi = -INFINITY;
    bool gap = false;
    for (; q < stop && q->key < edge; ++q) {
      const double v = q->value;
      if (v < lo) lo = v;
      if (v > hi) hi = v;
      gap |= std::isnan(v);
    }
    if (q == p) ++q;  // a key beyond the range's arithmetic: take it alone
    const qsizetype n = q - p;
    if (gap || n <= 4) {
      for (const QCPGraphData* r = p; r < q; ++r) lineData->append(*r);
    } else {
      const double k = p->key;
      lineData->append(*p);
      lineData->append(QCPGraphData(k, lo));
      lineData->append(QCPGraphData(k, hi));
      lineData->append(*(q - 1));
    }
    p = q;
  }
}

}  // namespace velmora::console
