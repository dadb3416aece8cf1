// Trend curves for QCustomPlot: point storage and the per-pixel sampling that keeps long curves fast.
#include "console/trend_graph.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "console/parallel_work.h"

namespace velmora::console {
namespace {

bool KeyLess(const QCPGraphData& a, const QCPGraphData& b) { return a.key < b.key; }

// Pixel coordinates far outside the widget are held to a range that fits an int.
constexpr double kFar = 1e6;
int Pixel(double x) {
  x = std::clamp(x, -kFar, kFar);
  return static_cast<int>(x + kFar) - static_cast<int>(kFar);  // floor, for a positive sum
}

}  // namespace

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

namespace {

// The runs again from the one holding point `from` on, for points d[0, n).
void Summarise(const QCPGraphData* d, qsizetype n, std::vector<TrendRun>& runs, qsizetype from) {
  const qsizetype full = n / TrendData::kRun;
  if (static_cast<std::size_t>(full) > runs.capacity())
    runs.reserve(static_cast<std::size_t>(full + full / 8 + 16));
  runs.resize(static_cast<std::size_t>(full));
  for (qsizetype r = from / TrendData::kRun; r < full; ++r) {
    TrendRun run{d[r * TrendData::kRun].value, d[r * TrendData::kRun].value};
    for (qsizetype i = r * TrendData::kRun; i < (r + 1) * TrendData::kRun; ++i) {
      const double v = d[i].value;
      if (std::isnan(v)) {
        run = {v, v};
        break;
      }
      run.lo = std::min(run.lo, v);
      run.hi = std::max(run.hi, v);
    }
    runs[static_cast<std::size_t>(r)] = run;
  }
}

}  // namespace

TrendCurvePoints PrepareCurve(std::span<const TrendPoint> points) {
  constexpr qsizetype kRun = TrendData::kRun;
  TrendCurvePoints c;
  const qsizetype n = static_cast<qsizetype>(points.size());
  // Exactly n (a curve holds no spare room), filled by copies of a blank point: QCPGraphData's
  // constructors are not inline, a copy is, so this costs a fill and not a call a point.
  c.points = QVector<QCPGraphData>(n, QCPGraphData());
  c.runs.reserve(static_cast<std::size_t>(n / kRun + 16));
  // One pass: the keys, whether they are in order, the value range (NaN left out) and the runs.
  QCPGraphData* out = c.points.data();
  const TrendPoint* in = points.data();
  bool sorted = true;
  double last = -INFINITY, lo = INFINITY, hi = -INFINITY;
  const auto take = [&](qsizetype i, double& run_lo, double& run_hi, bool& gap) {
    const double key = KeyOfTime(in[i].time), v = in[i].value;
    sorted &= key >= last;
    last = key;
    out[i].key = key;
    out[i].value = v;
    gap |= v != v;
    run_lo = v < run_lo ? v : run_lo;  // false for NaN: it leaves the range as it was
    run_hi = v > run_hi ? v : run_hi;
  };
  const qsizetype full = n / kRun * kRun;
  for (qsizetype r = 0; r < full; r += kRun) {
    double run_lo = INFINITY, run_hi = -INFINITY;
    bool gap = false;
    for (qsizetype i = r; i < r + kRun; ++i) take(i, run_lo, run_hi, gap);
    lo = std::min(lo, run_lo);
    hi = std::max(hi, run_hi);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    c.runs.push_back(gap ? TrendRun{nan, nan} : TrendRun{run_lo, run_hi});
  }
  bool tail_gap = false;
  for (qsizetype i = full; i < n; ++i) take(i, lo, hi, tail_gap);
  if (lo <= hi) {
    c.lo = lo;
    c.hi = hi;
    c.any = true;
  }
  if (!sorted) {
    std::stable_sort(c.points.begin(), c.points.end(), KeyLess);
    c.runs.clear();
    Summarise(c.points.constData(), n, c.runs, 0);
  }
  return c;
}

void TrendData::Take(TrendCurvePoints&& prepared) {
  ++generation_;
  mPreallocSize = 0;
  mPreallocIteration = 0;
  mData = std::move(prepared.points);
  runs_ = std::move(prepared.runs);
  lo_ = prepared.lo;
  hi_ = prepared.hi;
  any_ = prepared.any;
}

void TrendData::Append(std::span<const TrendPoint> points) {
  qsizetype changed = size();
  for (const TrendPoint& p : points) {
    const QCPGraphData d(KeyOfTime(p.time), p.value);
    Widen(p.value);
    if (size() > 0 && d.key < (mData.constEnd() - 1)->key) {
      add(d);  // merged in time order
      changed = 0;
      ++generation_;
      continue;
    }
    // Grows by an eighth, so a long curve holds little spare room.
    if (mData.size() == mData.capacity()) mData.reserve(mData.size() + mData.size() / 8 + 16);
    mData.append(d);
  }
  Summarise(Raw(), size(), runs_, changed);
}

qsizetype TrendData::Extremes(qsizetype from, qsizetype to, double& lo, double& hi) const {
  const QCPGraphData* d = Raw();
  qsizetype i = from;
  // Point by point up to `end`; false at a NaN, with i on it.
  const auto points = [&](qsizetype end) {
    for (; i < end; ++i) {
      const double v = d[i].value;
      if (std::isnan(v)) return false;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    return true;
  };
  if (!points(std::min(to, (from + kRun - 1) / kRun * kRun))) return i;
  while (i + kRun <= to) {
    const TrendRun& run = runs_[static_cast<std::size_t>(i / kRun)];
    if (std::isnan(run.lo)) {
      if (!points(i + kRun)) return i;
      continue;
    }
    lo = std::min(lo, run.lo);
    hi = std::max(hi, run.hi);
    i += kRun;
  }
  return points(to) ? to : i;
}

bool TrendData::ValueRange(double& lo, double& hi) const {
  lo = lo_;
  hi = hi_;
  return any_;
}

std::size_t TrendData::HeldBytes() const {
  return static_cast<std::size_t>(mData.capacity()) * sizeof(QCPGraphData) + runs_.capacity() * sizeof(TrendRun);
}

TrendGraph::TrendGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, TrendCanvas* canvas)
    : QCPGraph(keyAxis, valueAxis), data_(new TrendData), canvas_(canvas) {
  setData(data_.staticCast<QCPGraphDataContainer>());
}

bool TrendGraph::OnCanvas() const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  const QCPAxis* valueAxis = mValueAxis.data();
  return canvas_ != nullptr && keyAxis != nullptr && valueAxis != nullptr && mLineStyle == lsStepLeft &&
         keyAxis->orientation() == Qt::Horizontal && !keyAxis->rangeReversed() &&
         keyAxis->scaleType() == QCPAxis::stLinear && valueAxis->scaleType() == QCPAxis::stLinear &&
         mScatterStyle.isNone() && mBrush.style() == Qt::NoBrush && mSelection.isEmpty() &&
         mPen.style() == Qt::SolidLine;
}

void TrendGraph::draw(QCPPainter* painter) {
  if (!OnCanvas()) QCPGraph::draw(painter);
}

bool TrendGraph::CurrentBasis(ColumnBasis& basis) const {
  const QCPAxis* keyAxis = mKeyAxis.data();
  const QCPAxis* valueAxis = mValueAxis.data();
  if (keyAxis == nullptr || valueAxis == nullptr || data_->isEmpty()) return false;
  // Both axes are linear: pixel = a * (coordinate - lower) + pixel of lower.
  const QCPRange keys = keyAxis->range();
  const QCPRange values = valueAxis->range();
  if (!(keys.upper > keys.lower) || !(values.upper > values.lower)) return false;
  basis.lower = keys.lower;
  basis.upper = keys.upper;
  basis.x0 = keyAxis->coordToPixel(keys.lower);
  basis.scale = (keyAxis->coordToPixel(keys.upper) - basis.x0) / (keys.upper - keys.lower);
  if (!(basis.scale > 0)) return false;
  basis.generation = data_->Generation();
  // From the point before the range to the one after it, so the stairs run to the edges.
  basis.begin = data_->findBegin(keys.lower) - data_->constBegin();
  basis.stop = data_->findEnd(keys.upper) - data_->constBegin();
  return true;
}

bool TrendGraph::SameMapping(const ColumnBasis& basis) const {
  return basis.lower == basis_.lower && basis.upper == basis_.upper && basis.x0 == basis_.x0 &&
         basis.scale == basis_.scale && basis.generation == basis_.generation && basis.begin == basis_.begin;
}

qsizetype TrendGraph::StaleColumnPoints() const {
  ColumnBasis basis;
  if (!CurrentBasis(basis)) return 0;
  if (!SameMapping(basis)) return basis.stop - basis.begin;
  if (basis.stop == basis_.stop) return 0;
  return basis.stop - (columns_.empty() ? basis.begin : columns_.back().first);
}

void TrendGraph::RefreshColumns() const {
  points_read_ = 0;
  ColumnBasis basis;
  if (CurrentBasis(basis)) UpdateColumns(basis);
}

void TrendGraph::Spans(const std::function<void(const QRect&)>& fill) const {
  ColumnBasis basis;
  if (!CurrentBasis(basis)) return;
  UpdateColumns(basis);  // nothing to do when RefreshColumns has brought them up to date
  const QCPAxis* valueAxis = mValueAxis.data();
  const QCPRange values = valueAxis->range();
  const double vy0 = valueAxis->coordToPixel(values.lower);
  const double vy = (valueAxis->coordToPixel(values.upper) - vy0) / (values.upper - values.lower);
  const auto row = [&](double value) { return Pixel(vy * (value - values.lower) + vy0 + 0.5); };
  const int width = std::max(1, mPen.width());
  const int inset = (width - 1) / 2;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    double lo = c.lo, hi = c.hi;
    if (c.joined) {
      // The step: the value held from the column before up to this one, then up or down to its points.
      const Column& held = columns_[i - 1];
      if (c.x - held.x > 1) fill(QRect(held.x, row(held.last) - inset, c.x - held.x, width));
      lo = std::min(lo, held.last);
      hi = std::max(hi, held.last);
    }
    const int top = row(hi), bottom = row(lo);
    fill(QRect(c.x - inset, std::min(top, bottom) - inset, width, std::abs(bottom - top) + width));
  }
}

void TrendGraph::UpdateColumns(const ColumnBasis& basis) const {
  const bool same_mapping = SameMapping(basis);
  if (same_mapping && basis.stop == basis_.stop) return;
  qsizetype p = basis.begin;
  bool held = false;  // a value holds from the last column (no gap since)
  if (same_mapping && basis.stop > basis_.stop && !columns_.empty()) {
    // Points were added at the end: the last column may have more now; those before it are final.
    p = columns_.back().first;
    held = columns_.back().joined;
    columns_.pop_back();
  } else {
    columns_.clear();
  }
  basis_ = basis;
  const double lower = basis.lower, x0 = basis.x0, scale = basis.scale;
  const qsizetype stop = basis.stop;
  const QCPGraphData* d = data_->Raw();
  points_read_ = stop - p;
  while (p < stop) {
    const double first = d[p].value;
    if (std::isnan(first)) {  // a gap: the stairs stop here
      held = false;
      ++p;
      continue;
    }
    const int x = Pixel(scale * (d[p].key - lower) + x0);
    const double edge = lower + (x + 1 - x0) / scale;  // the first key of the next column
    // The column's points end at the first key at or after the edge: whole runs stepped over by
    // the first key of the next (a steady stride through memory), then point by point.
    qsizetype end = p + 1;
    for (qsizetype next = (end / TrendData::kRun + 1) * TrendData::kRun; next < stop && d[next].key < edge;
         next += TrendData::kRun)
      end = next + 1;
    while (end < stop && d[end].key < edge) ++end;
    double lo = first, hi = first;
    const qsizetype q = data_->Extremes(p + 1, end, lo, hi);  // up to a gap, if any
    columns_.push_back({p, x, held, lo, hi, d[q - 1].value});
    held = true;
    p = q;
  }
}

TrendCanvas::TrendCanvas(QCustomPlot* plot, const QString& layer,
                         std::function<std::vector<TrendGraph*>()> curves)
    : QCPLayerable(plot, layer), curves_(std::move(curves)) {}

QRect TrendCanvas::clipRect() const { return mParentPlot->axisRect()->rect(); }

void TrendCanvas::draw(QCPPainter* painter) {
  // The layer clips one pixel higher than the axis rectangle, as it does for the curves.
  const QRect area = clipRect().translated(0, -1);
  std::vector<TrendGraph*> curves;
  for (TrendGraph* g : curves_())
    if (g->realVisibility() && g->OnCanvas() && !g->points().isEmpty()) curves.push_back(g);
  if (curves.empty() || area.isEmpty()) {
    image_ = QImage();  // nothing kept while nothing is drawn
    std::vector<uint64_t>().swap(drawn_);
    dirty_ = QRect();
    return;
  }
  if (image_.size() != area.size()) {
    image_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    image_.fill(0);
    dirty_ = QRect();
  } else if (!dirty_.isEmpty()) {
    for (int y = dirty_.top(); y <= dirty_.bottom(); ++y)
      std::fill_n(reinterpret_cast<quint32*>(image_.scanLine(y)) + dirty_.left(), dirty_.width(), 0u);
  }
  // The columns first, the curves shared among cores when many points are to be read (a page just
  // shown, a zoom or a scroll), then drawn here.
  ShareOut(
      curves.size(), [&](std::size_t i) { return static_cast<std::size_t>(curves[i]->StaleColumnPoints()); },
      kSharedPoints, [&](std::size_t i) { curves[i]->RefreshColumns(); });
  // The curves are drawn from the top one down and each pixel is written once: a curve writes only
  // the pixels no curve above it has, which is the picture of drawing them bottom up without
  // writing a column again for each curve that overlaps it. `drawn_` holds a bit a pixel, column by
  // column.
  const QRect bounds = image_.rect();
  const int words = (bounds.height() + 63) / 64;
  drawn_.assign(static_cast<std::size_t>(words) * static_cast<std::size_t>(bounds.width()), 0);
  quint32* const bits = reinterpret_cast<quint32*>(image_.bits());
  const qsizetype stride = image_.bytesPerLine() / 4;
  QRect written;
  for (auto g = curves.rbegin(); g != curves.rend(); ++g) {
    const quint32 colour = qPremultiply((*g)->pen().color().rgba());
    int x0 = bounds.right(), x1 = bounds.left(), y0 = bounds.bottom(), y1 = bounds.top();
    (*g)->Spans([&](const QRect& r) {
      const QRect c = r.translated(-area.topLeft()) & bounds;
      if (c.isEmpty()) return;
      for (int x = c.left(); x <= c.right(); ++x) {
        uint64_t* const mask = drawn_.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(words);
        quint32* const column = bits + x;
        for (int y = c.top(), end = c.bottom() + 1; y < end;) {
          const int bit = y & 63, n = std::min(64 - bit, end - y);
          const uint64_t want = (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1) << bit;
          uint64_t& word = mask[y >> 6];
          // Each run of pixels not yet written, top to bottom.
          for (uint64_t fresh = want & ~word; fresh != 0;) {
            const int from = std::countr_zero(fresh), count = std::countr_one(fresh >> from);
            quint32* pixel = column + ((y >> 6) * 64 + from) * stride;
            for (int k = 0; k < count; ++k, pixel += stride) *pixel = colour;
            fresh = from + count == 64 ? 0 : fresh & (~uint64_t{0} << (from + count));
          }
          word |= want;
          y += n;
        }
      }
      x0 = std::min(x0, c.left());
      x1 = std::max(x1, c.right());
      y0 = std::min(y0, c.top());
      y1 = std::max(y1, c.bottom());
    });
    if (x0 <= x1 && y0 <= y1) written |= QRect(QPoint(x0, y0), QPoint(x1, y1));
  }
  dirty_ = written;
  if (!written.isEmpty()) painter->drawImage(written.topLeft() + area.topLeft(), image_, written);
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
