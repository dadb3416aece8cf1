// Benchmarks of the trend chart, offscreen at 1600 x 900: replot of 10 curves of 100 000 points
// (goal under 30 ms; 10 x 1 000 for comparison), one new point on each and a replot (goal under
// 5 ms), opening a page of 10 trends from a 200 MB archive against the load alone (goal at most
// 1.2 x), and the heap before, while and after a 10 x 100 000 page is shown.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "console/parallel_work.h"
#include "console/trend_plot.h"
#include "engine/process_memory.h"
#include "history/archive_time.h"
#include "model/processor_record.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_series.h"
#include "views/trend_page.h"

namespace velmora {
namespace {

// The heap kept as the console keeps it.
const bool kStationHeap = (KeepFreedMemoryForReuse(), true);

QApplication& App() {
  static int argc = 1;
  static char name[] = "trend_chart_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

constexpr double kStart = 46368;  // 12.12.2026
constexpr double kSecond = 1.0 / 86400;

// A curve of n one-second points that wanders like a process value.
std::vector<TrendPoint> Curve(int n, int seed) {
  std::vector<TrendPoint> pts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    pts[static_cast<std::size_t>(i)] = {
        kStart + i * kSecond, 50 + 20 * std::sin(i / (300.0 + seed * 40)) + 3 * std::sin(i * 0.7 + seed)};
  return pts;
}

// A chart showing 10 curves of n points, shown offscreen at 1600 x 900.
struct Chart {
  explicit Chart(int n) {
    plot.resize(1600, 900);
    for (int s = 0; s < 10; ++s)
      plot.AddCurve("Тренд" + std::to_string(s + 1), 0x102030u * static_cast<uint32_t>(s + 1))
          ->points()
          .Take(Curve(n, s));
    plot.show();
    plot.Replot();
    QApplication::processEvents();
  }
  QApplication& app = App();  // before any widget
  console::TrendPlot plot;
};

// A replot that reads every point again: the time axis moves by a second each time (as a scroll or
// a zoom does), so no pixel column keeps its times.
void BM_Replot(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Chart c(n);
  int shift = 0;
  for (auto _ : state) {
    shift ^= 1;
    c.plot.SetTimeAxis({kStart + shift * kSecond, kStart + (n - 1 + shift) * kSecond, false, false});
    c.plot.Replot();
  }
  state.counters["points"] = static_cast<double>(n) * 10;
}
BENCHMARK(BM_Replot)->ArgName("points_per_curve")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AppendOnePointEachAndReplot(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Chart c(n);
  int next = n;
  double points_read = 0, full_reads = 0;
  for (auto _ : state) {
    for (int s = 0; s < 10; ++s) {
      const TrendPoint p{kStart + next * kSecond, 50 + std::sin(next * 0.01 + s)};
      c.plot.Curve(s)->points().Append(std::span<const TrendPoint>(&p, 1));
    }
    ++next;
    c.plot.Replot();
    const qsizetype read = c.plot.Curve(0)->PointsReadLastTime();
    points_read += static_cast<double>(read);
    full_reads += read > n / 2 ? 1 : 0;
  }
  // The time axis follows the last point a pixel column ahead: most appends land in that column and
  // read only it; the append that passes it moves the axis and reads every point (BM_Replot's cost).
  state.counters["points_read"] = benchmark::Counter(points_read, benchmark::Counter::kAvgIterations);
  state.counters["full_reads"] = benchmark::Counter(full_reads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AppendOnePointEachAndReplot)
    ->ArgName("points_per_curve")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A processor of 20 variables whose archive holds 200 columns and about 200 MB of rows; page 1
// draws ProcValue of variables 1..10.
struct ArchivedPage {
  ArchivedPage() {
    proc.name = "P1";
    for (int v = 0; v < 20; ++v) AddVariable(proc);
    proc.archive.archName = dir.filePath(QStringLiteral("P1.arc")).toStdString();
    proc.archive.procName = "P1";
    std::ofstream out(proc.archive.archName, std::ios::binary);
    std::string line = "SystemTime;";
    const char* attrs[] = {"ProcValue", "CalcValue", "CorrValue", "SSvalue", "SV",
                           "EV",        "LimitMin",  "LimitMax",  "move",    "ActMode"};
    for (int v = 1; v <= 20; ++v)
      for (const char* a : attrs) line += "P1.PV" + std::to_string(v) + "." + a + ";";
    out << line << "\r\n";
    const CivilSeconds t0 = static_cast<CivilSeconds>(kStart * kSecondsPerDay);
    std::size_t bytes = line.size();
    for (int r = 0; bytes < (std::size_t{200} << 20); ++r) {
      line = RowTimeText(t0 + r) + ";";
      for (int c = 0; c < 200; ++c) {
        line += std::to_string(100 + (r * 7 + c * 13) % 997);
        line += ",";
        line += std::to_string((r + c) % 1000);
        line += ";";
      }
      line += "\r\n";
      out << line;
      bytes += line.size();
      ++rows;
    }
    out.close();
    // Written back to disk now, not in the background while the loads are timed.
    if (const int fd = ::open(proc.archive.archName.c_str(), O_RDONLY); fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    page.p = &proc;
    for (int v = 1; v <= 10; ++v)
      addTrend(page, &proc.vars[v], "", "", "ProcValue", 0x0000FFu * static_cast<uint32_t>(v));
  }
  QTemporaryDir dir;
  TProcessor proc;
  TPage page;
  long rows = 0;
};

ArchivedPage& Archived() {
  static ArchivedPage a;
  return a;
}

// The load of the page's 10 trends from the archive alone.
void BM_PageLoadAlone(benchmark::State& state) {
  ArchivedPage& a = Archived();
  for (auto _ : state) getValueArchive(a.page);
  state.counters["rows"] = static_cast<double>(a.rows);
}
BENCHMARK(BM_PageLoadAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The same load, then what showing the page adds: its settings and the archive's header check, the
// curves the engine sends (in the chart's form), the chart taking them and the first replot. Each
// iteration also times a load alone, before or after, so the ratio compares the two under the same
// machine load; a first round, untimed, leaves both warm (the file read once, the heap grown), and
// the figures are medians of 31 rounds.
void BM_PageOpenWithChart(benchmark::State& state) {
  App();
  ArchivedPage& a = Archived();
  console::TrendPlot plot;
  plot.resize(1600, 900);
  plot.show();
  const auto open = [&] {
    getValueArchive(a.page);
    QElapsedTimer chart;
    chart.start();
    views::TrendPageInfo info = views::BuildTrendPageInfo(a.page, 1, 1, 1);
    views::MarkMissingColumns(a.proc, info);
    // As the engine's feed prepares them.
    std::vector<console::TrendCurvePoints> curves(static_cast<std::size_t>(a.page.numOfVar));
    const auto points = [&](std::size_t i) -> const std::vector<TrendPoint>& {
      return a.page.variables[static_cast<int>(i) + 1]->series->points;
    };
    console::ShareOut(
        curves.size(), [&](std::size_t i) { return points(i).size(); }, console::kSharedPoints,
        [&](std::size_t i) { curves[i] = console::PrepareCurve(points(i)); });
    plot.ClearCurves();
    for (std::size_t i = 0; i < curves.size(); ++i)
      plot.AddCurve(info.trends[i].name, info.trends[i].color)->points().Take(std::move(curves[i]));
    plot.Replot();
    return static_cast<double>(chart.nsecsElapsed()) / 1e6;
  };
  getValueArchive(a.page);
  open();
  std::vector<double> alone, opened, chart;
  bool alone_first = true;
  for (auto _ : state) {
    // Which comes first alternates, so neither gains from what the other leaves behind.
    for (int half = 0; half < 2; ++half) {
      QElapsedTimer timer;
      timer.start();
      if ((half == 0) == alone_first) {
        getValueArchive(a.page);
        alone.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      } else {
        chart.push_back(open());
        opened.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
      }
    }
    alone_first = !alone_first;
  }
  // Medians: a round slowed by the host says nothing of the chart.
  state.counters["load_alone_ms"] = Median(alone);
  state.counters["open_ms"] = Median(opened);
  state.counters["chart_ms"] = Median(chart);  // of the open, what follows its load
  state.counters["ratio"] = Median(opened) / Median(alone);
}
BENCHMARK(BM_PageOpenWithChart)->Unit(benchmark::kMillisecond)->Iterations(31);

// Bytes in use from the heap, the blocks malloc maps on their own included.
std::size_t Heap() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Heap in use before a 10 x 100 000 page is shown, while it is shown (the curves handed over are
// the chart's), and after the chart lets go of it; per point while shown, and what the points with their
// runs and the curves' image take of it.
void BM_HeapOfAShownPage(benchmark::State& state) {
  App();
  double before = 0, during = 0, after = 0, held = 0, canvas = 0;
  for (auto _ : state) {
    console::TrendPlot plot;
    plot.resize(1600, 900);
    plot.show();
    plot.Replot();
    QApplication::processEvents();
    malloc_trim(0);
    before = static_cast<double>(Heap());
    {
      std::vector<console::TrendCurvePoints> message;  // as the engine sends a page
      for (int s = 0; s < 10; ++s) message.push_back(console::PrepareCurve(Curve(100000, s)));
      for (auto& curve : message) plot.AddCurve("Тренд", 0)->points().Take(std::move(curve));
    }
    plot.Replot();
    during = static_cast<double>(Heap());
    held = static_cast<double>(plot.HeldBytes());
    canvas = static_cast<double>(plot.canvas()->HeldBytes());
    plot.ClearCurves();
    plot.Replot();
    after = static_cast<double>(Heap());
  }
  state.counters["before_MB"] = before / 1e6;
  state.counters["while_MB"] = during / 1e6;
  state.counters["after_MB"] = after / 1e6;
  state.counters["bytes_per_point"] = (during - before) / 1e6;
  // Of which the points with their runs, and the image the curves are drawn on.
  state.counters["points_bytes_per_point"] = held / 1e6;
  state.counters["canvas_MB"] = canvas / 1e6;
}
BENCHMARK(BM_HeapOfAShownPage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora
