// The processor page's chart of stage times: step lines per part, title, axis captions, a legend
// of check boxes that show or hide each series, and a menu that saves or copies its picture.
#pragma once

#include <QWidget>
#include <vector>

#include "views/snapshot.h"

class QCheckBox;
class QCustomPlot;
class QVBoxLayout;

namespace velmora::console {

// The axes follow the newest points until the operator drags or zooms the time axis; a double click
// (or the page opened again) follows them again.
class DiagnosticsChartWidget : public QWidget {
  Q_OBJECT
 public:
  explicit DiagnosticsChartWidget(QWidget* parent = nullptr);

  // Takes the page's chart points: a reset replaces every series, otherwise the points are appended.
  void Apply(const views::ChartDelta& delta);

  QCustomPlot* plot() const { return plot_; }
  // The legend's check box of series n; null when there is none.
  QCheckBox* legendBox(int n) const;
  // Points of series n that the chart holds.
  int pointCount(int n) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Rebuild(const std::vector<views::ChartSeries>& series);
  void Rescale();

  QCustomPlot* plot_;
  QWidget* legend_;
  QVBoxLayout* legend_layout_;
  std::vector<QCheckBox*> boxes_;
  bool stale_ = false;  // points arrived while the chart was hidden
  bool follow_ = true;  // the axes follow the points until the operator drags or zooms
};

}  // namespace velmora::console
