// A trend curve for QCustomPlot: its points held once (16 bytes each), appended in place, and drawn
// with a sampling that reduces each pixel column to its first, lowest, highest and last point.
#pragma once

#include <span>
#include <vector>

#include "console/plot.h"
#include "model/trend_records.h"

namespace velmora::console {

// Chart keys are seconds since 1.1.1970 of the local civil time (the date-time axis works in them);
// the trend model's times are days since 30.12.1899.
double KeyOfTime(double dateTime);
double TimeOfKey(double key);

// The points of one curve in key order, with their value range kept up to date.
class TrendData : public QCPGraphDataContainer {
 public:
  // Replaces the points by `points` (sorted by time when they are not).
  void Take(const std::vector<TrendPoint>& points);
  // Adds points; those not later than the last one are merged in time order.
  void Append(std::span<const TrendPoint> points);
  // Smallest and largest value (NaN left out); false when there is none.
  bool ValueRange(double& lo, double& hi) const;
  // Bytes held for points (capacity included).
  std::size_t HeldBytes() const;
  const QCPGraphData* Raw() const { return mData.constData() + mPreallocSize; }

 private:
  void Widen(double value);
  double lo_ = 0, hi_ = 0;
  bool any_ = false;
};

class TrendGraph : public QCPGraph {
 public:
  TrendGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);
  TrendData& points() { return *data_; }
  const TrendData& points() const { return *data_; }

 protected:
  // More than two points a pixel column: each column gives its first, lowest, highest and last
  // point; a column holding a gap (NaN) gives its points as they are, so the gap shows.
  void getOptimizedLineData(QVector<QCPGraphData>* lineData,
                            const QCPGraphDataContainer::const_iterator& begin,
                            const QCPGraphDataContainer::const_iterator& end) const override;

 private:
  QSharedPointer<TrendData> data_;
};

}  // namespace velmora::console
