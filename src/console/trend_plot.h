// The trend chart: QCustomPlot with one curve per trend, date-time axis, automatic axis ends, the
// read-out box and the zoom rectangle drawn over it, and the wheel, drags, clicks and double click
// handed to the view logic.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/plot.h"
#include "console/trend_graph.h"
#include "views/trend_chart.h"
#include "views/trend_view_logic.h"

namespace velmora::console {

class TrendPlot : public QCustomPlot, public views::TrendChart {
  Q_OBJECT
 public:
  explicit TrendPlot(QWidget* parent = nullptr);
  ~TrendPlot() override;

  // The curves: all removed, then one per trend (title, colour 0x00BBGGRR, steps).
  void ClearCurves();
  TrendGraph* AddCurve(const std::string& title, uint32_t color);
  TrendGraph* Curve(int series) const;
  void SetTicked(int series, bool ticked);
  // Bytes held by the curves' points.
  std::size_t HeldBytes() const;
  TrendCanvas* canvas() const { return canvas_; }

  // Where the read-out is kept and who writes the value axis labels.
  void SetReadout(const views::TGraphSeriesValue* readout) { readout_ = readout; }
  void SetValueLabels(std::function<std::string(double, const std::string&)> labels);

  // views::TrendChart
  views::AxisRange TimeAxis() const override { return time_; }
  void SetTimeAxis(const views::AxisRange& range) override;
  views::AxisRange ValueAxis() const override { return value_; }
  void SetValueAxis(const views::AxisRange& range) override;
  views::PlotRect Plot() const override;
  double TimeAtPixel(double x) const override;
  double ValueAtPixel(double y) const override;
  int SeriesCount() const override { return static_cast<int>(curves_.size()); }
  bool SeriesTicked(int series) const override;
  std::optional<TrendPoint> FirstPoint(int series) const override;
  std::optional<TrendPoint> LastPoint(int series) const override;
  std::optional<TrendPoint> PointAtOrBefore(int series, double time) const override;
  void SetPenWidth(int series, int width) override;
  void SetTitle(const std::string& text, bool visible) override;
  void Replot() override;

  // The zoom rectangle being dragged (cut to the plot), while it is drawn.
  std::optional<QRect> ZoomBand() const;

 Q_SIGNALS:
  // Input for the view logic (a click on a curve comes as QCustomPlot's plottableClick): a double
  // click, wheel notches, a drag of the time axis with the right button (date-time values), the
  // zoom rectangle dragged with the left button (pixels), and a right click without a drag.
  void doubleClicked(double x, double y);
  void wheelTurned(double notches, double x);
  void dragged(double fromTime, double toTime);
  void zoomDragged(QPoint from, QPoint to);
  void menuRequested(QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Sets the axes' ends, the automatic ones from the ticked curves' data.
  void ApplyAxes();
  // The time axis' end when it follows the last point (key `last`, axis from `lower`).
  double AutoTimeEnd(double lower, double last) const;
  void DrawReadout(QPainter& painter) const;
  // A press has moved far enough to be a drag rather than a click.
  static bool Moved(const QPoint& from, const QPoint& to);

  std::vector<TrendGraph*> curves_;
  TrendCanvas* canvas_ = nullptr;
  views::AxisRange time_;
  views::AxisRange value_;
  QCPTextElement* title_ = nullptr;
  const views::TGraphSeriesValue* readout_ = nullptr;
  // The left button's zoom rectangle: where it was pressed and where the mouse is now.
  std::optional<QPoint> band_from_;
  QPoint band_to_;
  bool band_shown_ = false;
  // The right button's drag of the time axis: where it was pressed and the time grabbed there.
  std::optional<QPoint> pan_from_;
  bool panned_ = false;
  double drag_time_ = 0;
  double wheel_ = 0;
};

}  // namespace velmora::console
