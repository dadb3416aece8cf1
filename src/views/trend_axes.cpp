// Zoom, scroll, wheel, drag and date range arithmetic of the trend chart's axes.
#include "views/trend_axes.h"

#include <algorithm>
#include <cmath>

namespace velmora::views {

int ClampPageNumber(long long typed) {
  return static_cast<int>(std::clamp<long long>(typed, 1, kTrendPages));
}

AxisRange Fixed(AxisRange a) {
  a.autoMin = a.autoMax = false;
  return a;
}

AxisRange ZoomTimeIn(const AxisRange& a) {
  AxisRange r = Fixed(a);
  r.max = a.min + (a.max - a.min) * kZoomFactor;
  return r;
}

AxisRange ZoomTimeOut(const AxisRange& a) {
  AxisRange r = Fixed(a);
  r.max = a.min + (a.max - a.min) / kZoomFactor;
  return r;
}

AxisRange ZoomValueIn(const AxisRange& a) {
  AxisRange r = Fixed(a);
  r.max = a.max * kZoomFactor;
  return r;
}

AxisRange ZoomValueOut(const AxisRange& a) {
  AxisRange r = Fixed(a);
  r.max = a.max * 1.2;
  return r;
}

std::optional<AxisRange> ScrollHalf(const AxisRange& a, bool forward) {
  if (a.max == a.min) return std::nullopt;
  const double step = (a.max - a.min) / 2 * (forward ? 1 : -1);
  AxisRange r = Fixed(a);
  r.min += step;
  r.max += step;
  return r;
}

std::optional<AxisRange> ScrollToStart(const AxisRange& a, double firstTime) {
  if (!(firstTime < a.max)) return std::nullopt;
  AxisRange r = a;
  r.autoMin = true;
  return r;
}

std::optional<AxisRange> ScrollToEnd(const AxisRange& a, double lastTime) {
  if (!(lastTime > a.min)) return std::nullopt;
  AxisRange r = a;
  r.autoMax = true;
  return r;
}

AxisRange WheelZoom(const AxisRange& a, double notches, double atTime) {
  const double scale = std::pow(kZoomFactor, notches);
  AxisRange r = Fixed(a);
  r.min = atTime - (atTime - a.min) * scale;
  r.max = atTime + (a.max - atTime) * scale;
  return r;
}

AxisRange DragPan(const AxisRange& a, double fromTime, double toTime) {
  AxisRange r = Fixed(a);
  r.min += fromTime - toTime;
  r.max += fromTime - toTime;
  return r;
}

ZoomDrag ZoomDragOf(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  if (dx >= kZoomDragPixels && dy >= kZoomDragPixels) return ZoomDrag::kZoomIn;
  if (dx <= -kZoomDragPixels && dy <= -kZoomDragPixels) return ZoomDrag::kAutomatic;
  return ZoomDrag::kNone;
}

DateRange DateRangePreset(const AxisRange& time) { return {time.max - 1, time.max}; }

std::optional<AxisRange> ApplyDateRange(const DateRange& range) {
  if (range.start == range.end || !std::isfinite(range.start) || !std::isfinite(range.end))
    return std::nullopt;
  AxisRange r;
  r.min = std::min(range.start, range.end);
  r.max = std::max(range.start, range.end);
  r.autoMin = r.autoMax = false;
  return r;
}

}  // namespace velmora::views
