// Arithmetic of the trend chart's axes and page field: zoom, scroll, wheel, drag, date range, page number.
#pragma once

#include <optional>

#include "views/trend_chart.h"

namespace velmora::views {

// Zoom factor of one button press or one wheel notch.
inline constexpr double kZoomFactor = 0.8;

// A typed page number brought into 1..30.
int ClampPageNumber(long long typed);

// Both ends fixed (the axis no longer follows the data).
AxisRange Fixed(AxisRange a);
// Time axis zoom: the left end stays, the range times 0.8 (in) or divided by 0.8 (out).
AxisRange ZoomTimeIn(const AxisRange& a);
AxisRange ZoomTimeOut(const AxisRange& a);
// Value axis zoom: the minimum stays and the maximum itself is scaled, by 0.8 (in) or 1.2 (out).
AxisRange ZoomValueIn(const AxisRange& a);
AxisRange ZoomValueOut(const AxisRange& a);

// Half a range earlier or later, both ends fixed; nothing when the axis has no width.
std::optional<AxisRange> ScrollHalf(const AxisRange& a, bool forward);
// To the start of the data: the minimum follows the data when the series' first point lies before
// the maximum. To the end: the maximum follows when its last point lies after the minimum.
std::optional<AxisRange> ScrollToStart(const AxisRange& a, double firstTime);
std::optional<AxisRange> ScrollToEnd(const AxisRange& a, double lastTime);

// The wheel: `notches` steps of the zoom factor (positive zooms in) about the time under the mouse,
// which stays where it is; both ends fixed.
AxisRange WheelZoom(const AxisRange& a, double notches, double atTime);
// A drag moving the time under the mouse from `fromTime` to `toTime`; both ends fixed.
AxisRange DragPan(const AxisRange& a, double fromTime, double toTime);

// A drag of the zoom rectangle from pixel (x0, y0) to (x1, y1): down and to the right zooms into
// the rectangle, up and to the left gives the automatic view back. A drag shorter than
// kZoomDragPixels either way, or one down-left or up-right, does nothing.
inline constexpr double kZoomDragPixels = 4;
enum class ZoomDrag { kNone, kZoomIn, kAutomatic };
ZoomDrag ZoomDragOf(double x0, double y0, double x1, double y1);

// The date range dialog: preset to one day up to the axis maximum; "Ок" sets the axis from the
// start to the end (a start after the end is taken in order, an empty range refused).
struct DateRange {
  double start = 0;
  double end = 0;
};
DateRange DateRangePreset(const AxisRange& time);
std::optional<AxisRange> ApplyDateRange(const DateRange& range);

}  // namespace velmora::views
