// The QCustomPlot side of the trend chart: curves, axes, labels, the read-out box and mouse input.
#include "console/trend_plot.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace velmora::console {
namespace {

// Date-time labels in the chart's form, on the nice steps QCustomPlot picks.
class TimeTicker : public QCPAxisTickerDateTime {
 protected:
  QString getTickLabel(double tick, const QLocale&, QChar, int) override {
    return QString::fromStdString(views::AxisTimeLabel(TimeOfKey(tick)));
  }
};

// Value labels through a hook (the relative view reads them back in engineering units).
class ValueTicker : public QCPAxisTicker {
 public:
  std::function<std::string(double, const std::string&)> hook;

 protected:
  QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override {
    const QString label = QCPAxisTicker::getTickLabel(tick, locale, formatChar, precision);
    if (!hook) return label;
    return QString::fromStdString(hook(tick, label.toStdString()));
  }
};

QColor ColourOf(uint32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

}  // namespace

TrendPlot::TrendPlot(QWidget* parent) : QCustomPlot(parent) {
  setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  setBackground(Qt::white);
  setNotAntialiasedElements(QCP::aeAll);
  setNoAntialiasingOnDrag(true);
  setPlottingHint(QCP::phCacheLabels, true);
  auto time_ticker = QSharedPointer<TimeTicker>::create();
  time_ticker->setDateTimeSpec(Qt::UTC);
  time_ticker->setTickCount(6);
  xAxis->setTicker(time_ticker);
  auto value_ticker = QSharedPointer<ValueTicker>::create();
  yAxis->setTicker(value_ticker);
  yAxis->setNumberFormat("g");
  yAxis->setNumberPrecision(6);
  axisRect()->setMinimumMargins(QMargins(10, 10, 10, 25));
  // Nothing is drawn on the overlay layer (the read-out is painted over the widget), so it shares
  // the one paint buffer: a replot then clears and lays over one plot-sized buffer, not two.
  layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
  // The curves are drawn on a layer of their own above the graphs' (which draw nothing of them).
  addLayer(QStringLiteral("curves"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
  canvas_ = new TrendCanvas(this, QStringLiteral("curves"), [this] { return curves_; });
  title_ = new QCPTextElement(this, QString(), QFont(font().family(), 11, QFont::Bold));
  title_->setVisible(false);
  time_.min = 0;
  time_.max = 1;
  value_.min = 0;
  value_.max = 100;
}

TrendPlot::~TrendPlot() {
  // The title belongs to the layout only while it is shown.
  if (!(plotLayout()->hasElement(0, 0) && plotLayout()->element(0, 0) == title_)) delete title_;
}

void TrendPlot::SetValueLabels(std::function<std::string(double, const std::string&)> labels) {
  static_cast<ValueTicker*>(yAxis->ticker().data())->hook = std::move(labels);
}

void TrendPlot::ClearCurves() {
  clearGraphs();
  curves_.clear();
}

TrendGraph* TrendPlot::AddCurve(const std::string& title, uint32_t color) {
  auto* g = new TrendGraph(xAxis, yAxis, canvas_);  // the plot owns it
  g->setName(QString::fromStdString(title));
  g->setPen(QPen(ColourOf(color), 1));
  g->setLineStyle(QCPGraph::lsStepLeft);
  g->setAdaptiveSampling(true);
  curves_.push_back(g);
  return g;
}

TrendGraph* TrendPlot::Curve(int series) const {
  return series >= 0 && series < SeriesCount() ? curves_[series] : nullptr;
}

void TrendPlot::SetTicked(int series, bool ticked) {
  if (TrendGraph* g = Curve(series)) g->setVisible(ticked);
}

std::size_t TrendPlot::HeldBytes() const {
  std::size_t n = 0;
  for (const TrendGraph* g : curves_) n += g->points().HeldBytes();
  return n;
}

void TrendPlot::SetTimeAxis(const views::AxisRange& range) { time_ = range; }
void TrendPlot::SetValueAxis(const views::AxisRange& range) { value_ = range; }

views::PlotRect TrendPlot::Plot() const {
  const QRect r = axisRect()->rect();
  return {r.left(), r.top(), r.right(), r.bottom()};
}

double TrendPlot::TimeAtPixel(double x) const { return TimeOfKey(xAxis->pixelToCoord(x)); }
double TrendPlot::ValueAtPixel(double y) const { return yAxis->pixelToCoord(y); }

bool TrendPlot::SeriesTicked(int series) const {
  const TrendGraph* g = Curve(series);
  return g != nullptr && g->visible();
}

std::optional<TrendPoint> TrendPlot::FirstPoint(int series) const {
  const TrendGraph* g = Curve(series);
  if (g == nullptr || g->points().isEmpty()) return std::nullopt;
  const QCPGraphData& d = *g->points().constBegin();
  return TrendPoint{TimeOfKey(d.key), d.value};
}

std::optional<TrendPoint> TrendPlot::LastPoint(int series) const {
  const TrendGraph* g = Curve(series);
  if (g == nullptr || g->points().isEmpty()) return std::nullopt;
  const QCPGraphData& d = *(g->points().constEnd() - 1);
  return TrendPoint{TimeOfKey(d.key), d.value};
}

std::optional<TrendPoint> TrendPlot::PointAtOrBefore(int series, double time) const {
  const TrendGraph* g = Curve(series);
  if (g == nullptr || g->points().isEmpty()) return std::nullopt;
  const double key = KeyOfTime(time);
  // The first point later than the time; the one before it is the answer.
  auto later = std::upper_bound(g->points().constBegin(), g->points().constEnd(), key,
                                [](double k, const QCPGraphData& d) { return k < d.key; });
  if (later == g->points().constBegin()) return std::nullopt;
  const QCPGraphData& d = *(later - 1);
  return TrendPoint{TimeOfKey(d.key), d.value};
}

void TrendPlot::SetPenWidth(int series, int width) {
  if (TrendGraph* g = Curve(series)) {
    QPen pen = g->pen();
    pen.setWidth(width);
    g->setPen(pen);
  }
}

void TrendPlot::SetTitle(const std::string& text, bool visible) {
  title_->setText(QString::fromStdString(text));
  const bool placed = plotLayout()->hasElement(0, 0) && plotLayout()->element(0, 0) == title_;
  if (visible && !placed) {
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);
  } else if (!visible && placed) {
    plotLayout()->take(title_);
    plotLayout()->simplify();
  }
  title_->setVisible(visible);
}

void TrendPlot::ApplyAxes() {
  bool any_time = false, any_value = false;
  double t_lo = 0, t_hi = 0, v_lo = 0, v_hi = 0;
  for (const TrendGraph* g : curves_) {
    if (!g->visible() || g->points().isEmpty()) continue;
    const double first = g->points().constBegin()->key;
    const double last = (g->points().constEnd() - 1)->key;
    t_lo = any_time ? std::min(t_lo, first) : first;
    t_hi = any_time ? std::max(t_hi, last) : last;
    any_time = true;
    double lo = 0, hi = 0;
    if (g->points().ValueRange(lo, hi)) {
      v_lo = any_value ? std::min(v_lo, lo) : lo;
      v_hi = any_value ? std::max(v_hi, hi) : hi;
      any_value = true;
    }
  }
  if (any_time) {
    if (time_.autoMin) time_.min = TimeOfKey(t_lo);
    if (time_.autoMax) time_.max = TimeOfKey(t_hi);
  }
  if (any_value) {
    if (value_.autoMin) value_.min = v_lo;
    if (value_.autoMax) value_.max = v_hi;
  }
  // An axis of no width shows a little around its value.
  double t0 = KeyOfTime(time_.min), t1 = KeyOfTime(time_.max);
  if (!(t1 > t0)) {
    t0 -= 30;
    t1 = t0 + 60;
  }
  double v0 = value_.min, v1 = value_.max;
  if (!(v1 > v0)) {
    const double pad = std::max(1.0, std::fabs(v0) * 0.01);
    v0 -= pad;
    v1 = v0 + 2 * pad;
  }
  if (time_.autoMax && any_time && t1 > t0) t1 = AutoTimeEnd(t0, t1);
  xAxis->setRange(t0, t1);
  yAxis->setRange(v0, v1);
}

double TrendPlot::AutoTimeEnd(double lower, double last) const {
  // The axis reaches up to one pixel column past the last point and stays there while new points
  // fill that column, so each curve's columns keep their times and a replot after an append reads
  // only the newest column again. The column of room is one pixel: nothing to see.
  const int pixels = axisRect()->width();
  if (pixels < 2) return last;
  const QCPRange shown = xAxis->range();
  if (shown.lower == lower && shown.upper >= last && (shown.upper - last) * pixels <= shown.upper - lower)
    return shown.upper;
  return last + (last - lower) / pixels;
}

void TrendPlot::Replot() {
  ApplyAxes();
  replot(QCustomPlot::rpImmediateRefresh);
}

void TrendPlot::paintEvent(QPaintEvent* event) {
  QCustomPlot::paintEvent(event);
  const std::optional<QRect> band = ZoomBand();
  if (band || (readout_ != nullptr && readout_->shown)) {
    QPainter painter(this);
    if (readout_ != nullptr && readout_->shown) DrawReadout(painter);
    if (band) {
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(*band);
    }
  }
}

std::optional<QRect> TrendPlot::ZoomBand() const {
  if (!band_from_ || !band_shown_) return std::nullopt;
  return QRect(*band_from_, band_to_).normalized() & axisRect()->rect();
}

bool TrendPlot::Moved(const QPoint& from, const QPoint& to) {
  return (to - from).manhattanLength() >= views::kZoomDragPixels;
}

void TrendPlot::DrawReadout(QPainter& painter) const {
  const views::TGraphSeriesValue& r = *readout_;
  painter.setPen(QPen(QColor(0, 0, 128), 1));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)));
  painter.drawLine(QPointF(r.X, r.plotBottom), QPointF(r.X, r.plotTop));
  painter.setPen(Qt::black);
  const QFontMetrics fm(font());
  for (int i = 0; i <= r.count; ++i)
    painter.drawText(QPointF(r.X + 20, r.Y + 8 + 20 * i + fm.ascent()), QString::fromStdString(r.lines[i]));
}

void TrendPlot::mousePressEvent(QMouseEvent* event) {
  QCustomPlot::mousePressEvent(event);
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton && axisRect()->rect().contains(pos)) {
    band_from_ = pos;
    band_to_ = pos;
    band_shown_ = false;
  } else if (event->button() == Qt::RightButton) {
    pan_from_ = pos;
    panned_ = false;
    drag_time_ = TimeAtPixel(pos.x());
  }
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event) {
  QCustomPlot::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  if (band_from_ && (event->buttons() & Qt::LeftButton)) {
    band_to_ = pos;
    band_shown_ = band_shown_ || Moved(*band_from_, pos);
    if (band_shown_) update();
  }
  // The right button drags the time axis when pressed in the plot, once it has moved off a click.
  if (pan_from_ && (event->buttons() & Qt::RightButton) && axisRect()->rect().contains(*pan_from_)) {
    panned_ = panned_ || Moved(*pan_from_, pos);
    if (!panned_) return;
    const double now = TimeAtPixel(pos.x());
    if (now != drag_time_) Q_EMIT dragged(drag_time_, now);
    // The axis moved under the mouse, so the grabbed time is under it again.
  }
}

void TrendPlot::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  std::optional<QPoint> zoom_from;
  bool menu = false;
  if (event->button() == Qt::LeftButton && band_from_) {
    if (band_shown_) zoom_from = band_from_;
    band_from_.reset();
    band_shown_ = false;
    if (zoom_from) update();
  } else if (event->button() == Qt::RightButton && pan_from_) {
    menu = !panned_ && !Moved(*pan_from_, pos);
    pan_from_.reset();
    panned_ = false;
  }
  QCustomPlot::mouseReleaseEvent(event);
  if (zoom_from) Q_EMIT zoomDragged(*zoom_from, pos);
  if (menu) Q_EMIT menuRequested(pos);
}

void TrendPlot::mouseDoubleClickEvent(QMouseEvent* event) {
  band_from_.reset();
  band_shown_ = false;
  pan_from_.reset();
  QCustomPlot::mouseDoubleClickEvent(event);
  Q_EMIT doubleClicked(event->position().x(), event->position().y());
}

void TrendPlot::contextMenuEvent(QContextMenuEvent* event) {
  // A right click opens the menu on its release (menuRequested), so that a right drag can move the
  // time axis instead; the menu key goes on to the widget that holds the chart.
  if (event->reason() == QContextMenuEvent::Mouse)
    event->accept();
  else
    event->ignore();
}

void TrendPlot::wheelEvent(QWheelEvent* event) {
  wheel_ += event->angleDelta().y() / 120.0;
  const double notches = std::trunc(wheel_ * 4) / 4;  // quarter notches for fine wheels
  if (notches != 0) {
    wheel_ -= notches;
    Q_EMIT wheelTurned(notches, event->position().x());
  }
  event->accept();
}

}  // namespace velmora::console
