// The "Прогноз" tab: the plan's status line over a scrolling grid of small charts.
#include "console/move_plan_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "console/chart_image.h"
#include "console/plot.h"
#include "console/qt_ports.h"

namespace velmora::console {
namespace {

// The graphs of a chart, in the order they are added.
enum PlanGraph : int { kPast = 0, kFuture, kLower, kUpper, kTarget, kGraphs };

// The past and the plan share one colour and differ only by the dash, and both limits share the
// red, so three colours serve the five graphs.
const QColor kPastColour(0, 70, 160);
const QColor kLimitColour(210, 30, 30);
const QColor kTargetColour(0, 140, 60);

// Builds an empty chart with a title row above the axes and exactly kGraphs graphs, added in
// PlanGraph order; Fill finds each graph by that index, so the pens array must keep the enum's
// order.
QCustomPlot* NewChart(QWidget* parent, const QString& title) {
  auto* plot = new QCustomPlot(parent);
  plot->setMinimumSize(260, 190);
  // Inserting row 0 moves the axis rect down to row 1 and leaves row 0 free for the title element.
  plot->plotLayout()->insertRow(0);
  plot->plotLayout()->addElement(
      0, 0, new QCPTextElement(plot, title, QFont(parent->font().family(), 9, QFont::Bold)));
  plot->xAxis->setLabel(QStringLiteral("такты (0: сейчас)"));
  QFont small = plot->xAxis->tickLabelFont();
  small.setPointSize(8);
  plot->xAxis->setTickLabelFont(small);
  plot->yAxis->setTickLabelFont(small);
  plot->xAxis->setLabelFont(small);
  const QPen pens[kGraphs] = {QPen(kPastColour, 2), QPen(kPastColour, 2, Qt::DashLine), QPen(kLimitColour, 1),
                              QPen(kLimitColour, 1), QPen(kTargetColour, 1, Qt::DotLine)};
  for (const QPen& pen : pens) plot->addGraph()->setPen(pen);
  // A right click opens the chart-image menu at the click point, mapped from the plot's
  // coordinates to the screen.
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(plot, &QWidget::customContextMenuRequested, plot,
                   [plot](QPoint at) { PopupChartImageMenu(plot, plot->mapToGlobal(at)); });
  return plot;
}

// A level drawn across the chart's whole time range; nothing for an open side.
void SetLevel(QCPGraph* g, const std::optional<double>& level, double from, double to) {
  // Two points with the same value make a horizontal segment from `from` to `to`; clearing the
  // data removes a level drawn for an earlier plan.
  if (level)
    g->setData({from, to}, {*level, *level}, true);
  else
    g->data()->clear();
}

// The levels span from the first past point to the last future point; with no past the span starts
// at 0 and with no future it ends at 1, so an empty past and a future ending at 20 give levels
// from 0 to 20.
void Fill(QCustomPlot* plot, const views::PlanChart& c) {
  SetGraphPoints(plot->graph(kPast), c.past);
  SetGraphPoints(plot->graph(kFuture), c.future);
  const double from = c.past.empty() ? 0 : c.past.front().x;
  const double to = c.future.empty() ? 1 : c.future.back().x;
  SetLevel(plot->graph(kLower), c.lower, from, to);
  SetLevel(plot->graph(kUpper), c.upper, from, to);
  // The target is always drawn; wrapping it in an optional lets it reuse SetLevel.
  SetLevel(plot->graph(kTarget), std::optional<double>(c.target), from, to);
  plot->rescaleAxes();
  // A little room above and below, and some for a flat line.
  const QCPRange y = plot->yAxis->range();
  // The pad is 8% of the span, but at least 0.1% of the centre's size or 1e-6: a flat line at 50
  // has span 0, so the pad is 0.05 and the axis runs from 49.95 to 50.05.
  const double pad = std::max(y.size() * 0.08, std::max(std::fabs(y.center()) * 1e-3, 1e-6));
  plot->yAxis->setRange(y.lower - pad, y.upper + pad);
}

}  // namespace

// The status label sits over a scroll area whose host widget holds the chart grid; the placeholder
// takes cell (0,0) until Rebuild hides it.
MovePlanWidget::MovePlanWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("movePlan"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(4, 4, 4, 4);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("movePlanStatus"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  col->addWidget(status_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  host_ = new QWidget(scroll);
  grid_ = new QGridLayout(host_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(6);
  empty_ = new QLabel(QStringLiteral("Графики появятся после первого построенного плана."), host_);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setEnabled(false);
  grid_->addWidget(empty_, 0, 0);
  scroll->setWidget(host_);
  col->addWidget(scroll, 1);
}

// Any n outside [0, chartCount()) gives null rather than indexing past the vector.
QCustomPlot* MovePlanWidget::chart(int n) const {
  return n >= 0 && n < chartCount() ? charts_[static_cast<std::size_t>(n)] : nullptr;
}

// Deletes every old chart and lays out one new chart per entry, kColumns to a row: with 7 charts
// the seventh (i = 6) lands at row 2, column 0. The new charts stay empty until Redraw fills them.
void MovePlanWidget::Rebuild(const std::vector<views::PlanChart>& charts) {
  for (QCustomPlot* c : charts_) delete c;
  charts_.clear();
  for (std::size_t i = 0; i < charts.size(); ++i) {
    QCustomPlot* plot = NewChart(host_, Q(charts[i].title));
    grid_->addWidget(plot, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
    charts_.push_back(plot);
  }
  empty_->setVisible(charts_.empty());
}

void MovePlanWidget::Apply(const views::PlanView& plan) {
  // An identical plan leaves the label and the charts untouched.
  if (plan == shown_) return;
  const QString status = Q(plan.status);
  if (status_->text() != status) status_->setText(status);
  // The chart widgets are kept when the titles match one for one; only a changed count or title
  // rebuilds them.
  bool same_charts = plan.charts.size() == shown_.charts.size();
  for (std::size_t i = 0; same_charts && i < plan.charts.size(); ++i)
    same_charts = plan.charts[i].title == shown_.charts[i].title;
  if (!same_charts) Rebuild(plan.charts);
  const bool redraw = !same_charts || plan.madeAt != shown_.madeAt || plan.charts != shown_.charts;
  shown_ = plan;
  if (!redraw) return;
  // A hidden tab only marks itself stale, and showEvent later draws whatever plan is stored by
  // then, so plans that arrive while hidden cost no drawing.
  stale_ = !isVisible();
  if (!stale_) Redraw();
}

void MovePlanWidget::Redraw() {
  // Fills each chart from the stored plan by position; a queued replot lets several requests
  // within one event-loop pass merge into one.
  for (std::size_t i = 0; i < charts_.size() && i < shown_.charts.size(); ++i) {
    Fill(charts_[i], shown_.charts[i]);
    charts_[i]->replot(QCustomPlot::rpQueuedReplot);
  }
}

void MovePlanWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The flag is cleared either way, so showing the tab again draws nothing until a new plan
  // arrives.
  if (stale_) Redraw();
  stale_ = false;
}

}  // namespace velmora::console
