// A trend curve for QCustomPlot: its points held once (16 bytes each), appended in place, and drawn
// as stairs one pixel column at a time onto a canvas shared by the chart's curves: each column is one
// span from its lowest to its highest point, so a curve costs about its width in spans however many
// points it has, and the pixels are written straight into the canvas.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "console/plot.h"
#include "model/trend_records.h"

namespace velmora::console {

// Chart keys are seconds since 1.1.1970 of the local civil time (the date-time axis works in them);
// the trend model's times are days since 30.12.1899.
inline constexpr double kUnixDayZero = 25569;  // 1.1.1970 in days since 30.12.1899
inline constexpr double KeyOfTime(double dateTime) { return (dateTime - kUnixDayZero) * 86400; }
inline constexpr double TimeOfKey(double key) { return key / 86400 + kUnixDayZero; }

// The lowest and highest value of a run of TrendData::kRun points (NaN when the run holds a gap).
struct TrendRun {
  double lo, hi;
};

// A curve's points in the chart's form with their runs and value range: worked out where the points
// are (the engine thread, for a page being shown) and handed to TrendData::Take without a copy.
struct TrendCurvePoints {
  QVector<QCPGraphData> points;  // in key order
  std::vector<TrendRun> runs;
  double lo = 0, hi = 0;  // value range, NaN left out
  bool any = false;       // whether there is a value
};
// The points in key order (sorted by time when they are not), in one pass when they are.
TrendCurvePoints PrepareCurve(std::span<const TrendPoint> points);
// Curves with at least this many points together are prepared, or have their pixel columns worked
// out, on several cores.
inline constexpr std::size_t kSharedPoints = 200000;

// The points of one curve in key order, with their value range kept up to date and the lowest and
// highest value of each run of kRun points (1 byte a point), so a wide pixel column is read a run at
// a time.
class TrendData : public QCPGraphDataContainer {
 public:
  // Replaces the points by `points` (sorted by time when they are not).
  void Take(const std::vector<TrendPoint>& points) { Take(PrepareCurve(points)); }
  // Replaces the points by prepared ones, taking them over.
  void Take(TrendCurvePoints&& prepared);
  // Adds points; those not later than the last one are merged in time order.
  void Append(std::span<const TrendPoint> points);
  // Smallest and largest value (NaN left out); false when there is none.
  bool ValueRange(double& lo, double& hi) const;
  // Bytes held for points and their runs (capacity included).
  std::size_t HeldBytes() const;
  // Changes whenever points are replaced or merged before the last one (not when added at the end).
  uint64_t Generation() const { return generation_; }
  const QCPGraphData* Raw() const { return mData.constData() + mPreallocSize; }
  // Widens [lo, hi] by the values of points [from, to); stops at a NaN and returns its index, or
  // `to` when there is none.
  qsizetype Extremes(qsizetype from, qsizetype to, double& lo, double& hi) const;

  static constexpr qsizetype kRun = 16;

 private:
  void Widen(double value);
  std::vector<TrendRun> runs_;
  double lo_ = 0, hi_ = 0;
  bool any_ = false;
  uint64_t generation_ = 0;
};

class TrendCanvas;

class TrendGraph : public QCPGraph {
 public:
  // Drawn on `canvas` when it is given and the curve is plain stairs on linear axes.
  TrendGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, TrendCanvas* canvas = nullptr);
  TrendData& points() { return *data_; }
  const TrendData& points() const { return *data_; }
  // Whether the canvas draws this curve (plain stairs on linear axes, nothing selected).
  bool OnCanvas() const;
  // The curve as filled rectangles in widget pixels: a horizontal run for each step, a vertical
  // span for each pixel column with points. A gap (NaN) ends the stairs until the next value.
  void Spans(const std::function<void(const QRect&)>& fill) const;
  // Points the columns need read to be up to date with the axes (0 when they are), and the reading
  // itself; Spans reads them when it was not done before. Curves' columns may be brought up to date
  // on several threads at once, each curve on one.
  qsizetype StaleColumnPoints() const;
  void RefreshColumns() const;
  // Points read to bring the columns up to date at the last refresh (all of the range's, or only
  // those of the newest column when the axes kept their ends).
  qsizetype PointsReadLastTime() const { return points_read_; }

 protected:
  // Curves on the canvas are drawn by it; others as QCPGraph draws them.
  void draw(QCPPainter* painter) override;
  // For hit tests (a click on a curve). More than two points a pixel column: each column gives its first, lowest, highest and last
  // point; a column holding a gap (NaN) gives its points as they are, so the gap shows.
  void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;

 private:
  // One pixel column of the curve: its first point, its lowest, highest and last value, and whether
  // the stairs come into it from the column before (no gap between them).
  struct Column {
    qsizetype first;
    int x;
    bool joined;
    double lo, hi, last;
  };
  // What the columns were worked out for: the key axis' mapping to pixels and the points.
  struct ColumnBasis {
    double lower = 0, upper = 0, x0 = 0, scale = 0;
    uint64_t generation = 0;
    qsizetype begin = -1, stop = -1;
  };
  // The mapping and points the columns are to be worked out for now; false when nothing is drawn.
  bool CurrentBasis(ColumnBasis& basis) const;
  // Whether `basis` maps keys to the columns' pixels over the same points (more may follow at the end).
  bool SameMapping(const ColumnBasis& basis) const;
  // Brings columns_ up to the points [begin, stop): kept while the mapping and the points are the
  // same, and only the last column read again when points were added at the end since.
  void UpdateColumns(const ColumnBasis& basis) const;

  QSharedPointer<TrendData> data_;
  TrendCanvas* canvas_;
  mutable std::vector<Column> columns_;
  mutable ColumnBasis basis_;
  mutable qsizetype points_read_ = 0;
};

// The layer item that draws the chart's curves: each visible curve's spans written into one image
// the size of the plot, which is then laid over the plot once.
class TrendCanvas : public QCPLayerable {
 public:
  // `curves` lists the curves in drawing order.
  TrendCanvas(QCustomPlot* plot, const QString& layer, std::function<std::vector<TrendGraph*>()> curves);
  // Bytes of the image (none while there is no curve to draw).
  std::size_t HeldBytes() const {
    return static_cast<std::size_t>(image_.sizeInBytes()) + drawn_.capacity() * sizeof(uint64_t);
  }
  // The curves as last drawn, in the plot's axis rectangle (one pixel higher, as the layer clips).
  const QImage& Image() const { return image_; }

 protected:
  QRect clipRect() const override;
  void applyDefaultAntialiasingHint(QCPPainter*) const override {}
  void draw(QCPPainter* painter) override;

 private:
  std::function<std::vector<TrendGraph*>()> curves_;
  QImage image_;
  std::vector<uint64_t> drawn_;  // a bit a pixel written at this draw, column by column
  QRect dirty_;  // the part of the image written at the last draw
};

}  // namespace velmora::console
