// TTrend's operations: set-up, copy, the relative and absolute views, live and archive samples.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_reader.h"
#include "model/ports.h"
#include "model/trend_records.h"

namespace velmora {

// A live sample whose attribute text is not a number.
class TrendSampleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- sample series (16 bytes a point) ----

// Smallest and largest value over all points; 0 for an empty series.
double SeriesMin(const SampleSeries& s);
double SeriesMax(const SampleSeries& s);
// Appends a point, growing the storage by an eighth at a time so that a long series holds little
// spare room.
void AppendPoint(SampleSeries& s, TrendPoint point);

// Drops the points older than `cutoff` (a date-time value) from the series' front. To keep appending
// cheap it drops them in batches, once they are an eighth of the series: a series holds its window
// and at most that much more.
void DropPointsBefore(SampleSeries& s, double cutoff);

// ---- TTrend ----

// Sets variable, processor, unit, remark, attribute and colour, and nameOfTrend to the variable's
// name "." attr. The series and the scale stay.
void init(TTrend& t, TVar* PV, TProcessor* proc, std::string_view unitOfMeas, std::string_view comment,
          std::string_view attr, uint32_t color);

// Makes t a copy of src: every field, and the series' points and settings (t's series freed when src
// has none).
void assign(TTrend& t, const TTrend& src);

// Clears to no variable, no processor, empty texts, absolute, colour 0, k 1, delta 0, a0 0, no series.
void clear(TTrend& t);

// To the relative view, from the absolute view only: hi -> max and lo -> min
// (k = |max - min| / |hi - lo|, a0 = max - hi k); a flat or empty curve gets k 1 and a0 -hi and lies
// at 0. A band of zero width (min == max) keeps k 1 and moves hi to max. Every point y becomes
// y k + a0.
void getRelativeView(TTrend& t, double min = 0, double max = 100);
// Back to the absolute view, from the relative view only: y -> (y - a0) / k; k 1, a0 0.
void getAbsoluteView(TTrend& t);

// The number a sample text stands for: a real ("12,5", "1E04"), "true"/"false" as 1/0.
std::optional<double> SampleNumber(std::string_view text);

// Appends the live sample (now without milliseconds, value k + a0) of the variable's attribute, read
// through the numeric family of attribute access. A trend without a variable is not sampled; a
// trend without a series gets one. Points older than the processor's live window go (in batches,
// DropPointsBefore). Throws TrendSampleError when the text is not a number.
void getValueNow(TTrend& t, TimePoint now);

// The archive column of a trend: "PV" Order "." attribute, with the attribute keys the archive
// names otherwise (value -> ProcValue, OldValue -> OldProcValue, average -> ProcAverage,
// Kalman -> KalmanSpeed, servicemode -> RemoteLocalStatus).
std::string ArchiveKey(const TTrend& t);

// Replaces the series by archive points; the curve becomes absolute (k 1, a0 0) and takes the
// trend's colour and name.
void SetArchiveSeries(TTrend& t, std::vector<TrendPoint> points);

// Archive load of several trends of one processor in one read of its archive: the rows from `from`
// on (all rows when not given; the window's start when the station loads), the bytes found by
// bisection. Trends without a variable are left as they are; a trend whose column the archive lacks
// gets an empty series. Nothing changes when the archive cannot be read (ArchiveError).
ArchiveReadReport LoadTrendsFromArchive(const TProcessor& proc, std::span<TTrend* const> trends,
                                        std::optional<CivilSeconds> from = std::nullopt);

// The points of each trend with times in [from, to] (date-time values), in the trend's scale, as a
// page showing that range draws them: the part before a trend's first point in memory is read from
// the archive (one read for all the trends), the rest comes from memory. A trend without a variable
// gives no points. Throws ArchiveError when the archive cannot be read.
std::vector<std::vector<TrendPoint>> TrendRange(const TProcessor& proc, std::span<const TTrend* const> trends,
                                                CivilSeconds from, CivilSeconds to);

// getValueArchive of one trend.
ArchiveReadReport getValueArchive(TTrend& t);

}  // namespace velmora
