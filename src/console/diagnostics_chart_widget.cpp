// The processor page's chart of stage times: step lines per part, title, axis captions and a legend
// of check boxes that show or hide each series.
#include "console/diagnostics_chart_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "console/chart_image.h"
#include "console/plot.h"
#include "console/qt_ports.h"
#include "views/diagnostics_chart.h"

namespace velmora::console {
namespace {

// Builds the colour from the r, g and b fields only, so every series line and swatch is fully
// opaque.
QColor ToQColor(const views::Colour& c) { return QColor(c.r, c.g, c.b); }

// An 18×6 pixmap filled with the series colour becomes the legend check box's icon, so each box
// shows its line's colour beside the title.
QIcon Swatch(const QColor& c) {
  QPixmap pm(18, 6);
  pm.fill(c);
  return QIcon(pm);
}

}  // namespace

DiagnosticsChartWidget::DiagnosticsChartWidget(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  plot_ = new QCustomPlot(this);
  // Inserting row 0 moves the axis rect down to row 1 and leaves row 0 free for the title element
  // added next.
  plot_->plotLayout()->insertRow(0);
  auto* title = new QCPTextElement(plot_, Q(views::kDiagChartTitle), QFont(font().family(), 11, QFont::Bold));
  plot_->plotLayout()->addElement(0, 0, title);
  plot_->xAxis->setLabel(Q(views::kDiagTimeAxis));
  plot_->yAxis->setLabel(Q(views::kDiagValueAxis));
  // The date-time ticker reads x keys as seconds since the epoch and labels each tick on two
  // lines: time above date.
  auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
  ticker->setDateTimeFormat(QStringLiteral("H:mm:ss\ndd.MM.yyyy"));
  plot_->xAxis->setTicker(ticker);
  plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
  // Drag and zoom act on the time axis only, so the value range stays where Rescale put it.
  plot_->axisRect()->setRangeDrag(Qt::Horizontal);
  plot_->axisRect()->setRangeZoom(Qt::Horizontal);
  // The left button drags the time axis; a right click (the chart menu) leaves the axes following.
  connect(plot_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) {
    // Only a left press stops following; the right button opens the chart menu and keeps the axes
    // following the newest points.
    if (e->button() == Qt::LeftButton) follow_ = false;
  });
  // A wheel zoom also stops following, because it changes the time range the operator is looking
  // at.
  connect(plot_, &QCustomPlot::mouseWheel, this, [this] { follow_ = false; });
  // A double click turns following back on and fits the axes at once, without waiting for the next
  // delta.
  connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
    follow_ = true;
    Rescale();
    plot_->replot(QCustomPlot::rpQueuedReplot);
  });
  row->addWidget(plot_, 1);
  // The chart menu saves or copies the chart with its legend.
  plot_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(plot_, &QWidget::customContextMenuRequested, this,
          [this](QPoint at) { PopupChartImageMenu(this, plot_->mapToGlobal(at)); });

  // The legend column holds one check box per series above a trailing stretch, which keeps the
  // boxes packed at the top.
  legend_ = new QWidget(this);
  legend_layout_ = new QVBoxLayout(legend_);
  legend_layout_->setContentsMargins(6, 30, 6, 6);
  legend_layout_->addStretch(1);
  legend_->setMinimumWidth(120);
  row->addWidget(legend_);
}

// Any n below 0 or past the last box gives null, for example n = 3 with three series.
QCheckBox* DiagnosticsChartWidget::legendBox(int n) const {
  return n >= 0 && n < static_cast<int>(boxes_.size()) ? boxes_[static_cast<std::size_t>(n)] : nullptr;
}

// Out-of-range n counts as an empty series and gives 0.
int DiagnosticsChartWidget::pointCount(int n) const {
  return n >= 0 && n < plot_->graphCount() ? plot_->graph(n)->dataCount() : 0;
}

// Graph i, legend box i and series i share one index, which Apply, legendBox and pointCount rely
// on; the old boxes are deleted together with the old graphs, so no box is left toggling a removed
// graph.
void DiagnosticsChartWidget::Rebuild(const std::vector<views::ChartSeries>& series) {
  plot_->clearGraphs();
  for (QCheckBox* b : boxes_) delete b;
  boxes_.clear();
  for (std::size_t i = 0; i < series.size(); ++i) {
    const views::ChartSeries& s = series[i];
    QCPGraph* g = plot_->addGraph();
    g->setName(Q(s.title));
    // Left steps hold each point's value flat until the next point's key, which draws a stage time
    // as a level between measurements.
    g->setLineStyle(QCPGraph::lsStepLeft);
    g->setPen(QPen(ToQColor(s.colour), views::kDiagPenWidth));
    auto* box = new QCheckBox(Q(s.title), legend_);
    box->setChecked(true);
    box->setIcon(Swatch(ToQColor(s.colour)));
    connect(box, &QCheckBox::toggled, this, [this, g](bool on) {
      g->setVisible(on);
      plot_->replot(QCustomPlot::rpQueuedReplot);
    });
    // Index i places the box after the i boxes already added and before the stretch, which stays
    // last.
    legend_layout_->insertWidget(static_cast<int>(i), box);
    boxes_.push_back(box);
  }
}

void DiagnosticsChartWidget::Apply(const views::ChartDelta& delta) {
  // A reset, or a series count that differs from the chart's, rebuilds every series: for example,
  // 3 series arriving on a chart with 2. Following is then turned back on.
  if (delta.reset || static_cast<int>(delta.series.size()) != plot_->graphCount()) {
    Rebuild(delta.series);
    follow_ = true;
  }
  // A reset counts as a change even with no points, so an emptied chart is still rescaled and
  // redrawn.
  bool added = delta.reset;
  for (std::size_t i = 0; i < delta.series.size(); ++i) {
    const auto& points = delta.series[i].points;
    // Series without new points are skipped and keep the data they already have.
    if (points.empty()) continue;
    SetGraphPoints(plot_->graph(static_cast<int>(i)), points, true);
    added = true;
  }
  if (!added) return;
  // While the operator has dragged or zoomed, new points arrive without moving the axes.
  if (follow_) Rescale();
  // A hidden chart is not redrawn; the stale flag hands the redraw to showEvent.
  stale_ = !isVisible();
  if (!stale_) plot_->replot(QCustomPlot::rpQueuedReplot);
}

void DiagnosticsChartWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // On show, the redraw runs at once rather than queued, so the first visible paint already shows
  // the points that arrived while hidden.
  if (stale_) plot_->replot();
  stale_ = false;
}

void DiagnosticsChartWidget::Rescale() {
  plot_->rescaleAxes();
  // A flat series (every stage under a millisecond) still gets a readable value range.
  QCPRange y = plot_->yAxis->range();
  // The value axis always starts at 0 and gets 10% headroom, but spans at least 5: an upper value
  // of 2 gives 0..5 and 100 gives 0..110.
  plot_->yAxis->setRange(0, std::max(y.upper * 1.1, 5.0));
  QCPRange x = plot_->xAxis->range();
  // A time range under 10 seconds is widened by 5 on each side: 100..103 becomes 95..108.
  if (x.size() < 10) plot_->xAxis->setRange(x.lower - 5, x.upper + 5);
}

}  // namespace velmora::console
