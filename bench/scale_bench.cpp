// Benchmark of the whole system at its full size: tick times and memory over two hours of ticks, and a
// week-long soak. 20 applications of 20 processors, each with 100 variables and a 10 MV x 20 CV model, on the
// plant simulator, cycling once a minute; the average and the worst tick and the memory in use are reported
// for an hour of fast-run ticks, then for a second hour. VELMORA_SCALE_CONTROL_MODE=3 runs every
// processor on the dynamic move plan instead of ControlMode 1.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "control/variable_calculation.h"
#include "engine/auto_activation.h"
#include "engine/live_cycle_steps.h"
#include "engine/process_memory.h"
#include "engine/project_loading.h"
#include "engine/station.h"
#include "history/archive_segment.h"
#include "history/audit_log.h"
#include "model/project_file.h"
#include "trends/trend_page_ops.h"
#include "trends/trends_file_hooks.h"

namespace velmora {
namespace {

// The heap as the station keeps it (velmora-tool and the console set it at start).
const bool kStationHeap = (velmora::KeepFreedMemoryForReuse(), true);

namespace fs = std::filesystem;

constexpr int kApps = 20, kProcs = 20, kMVs = 10, kCVs = 20, kDVs = 5, kVars = 100;
constexpr int kHour = 3600;
constexpr int kTrendsPerPage = 8;

// Role of variable i (1..100) and its tag.
uint8_t RoleOf(int i) {
  return i <= kMVs ? kMV : i <= kMVs + kCVs ? kCV : i <= kMVs + kCVs + kDVs ? kDV : kPOV;
}
std::string TagOf(int i) {
  switch (RoleOf(i)) {
    case kMV:
      return fmt::format("MV{}.SP", i);
    case kCV:
      return fmt::format("CV{}.PV", i - kMVs);
    case kDV:
      return fmt::format("DV{}.PV", i - kMVs - kCVs);
    default:
      return fmt::format("POV{}.PV", i - kMVs - kCVs - kDVs);
  }
}
double GainOf(int r, int c) { return 0.05 * ((r + 2 * c) % 7 + 1) * (c % 3 == 0 ? -1 : 1); }
double TauOf(int r, int c) { return 1 + (r * 3 + c) % 10; }  // minutes
double DeadOf(int r, int c) { return (r + c) % 4; }          // minutes

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// The processors' ControlMode: VELMORA_SCALE_CONTROL_MODE (0 to 3), 1 unless set.
const uint8_t kControlMode = static_cast<uint8_t>(std::clamp(EnvInt("VELMORA_SCALE_CONTROL_MODE", 1), 0, 3));

// One processor: every variable linked to its tag, a processor watchdog and one per MV, one set, a
// 10 x 20 model of first-order cells with dead times, and two trend pages of 8 curves (CVs, MVs). A group
// holds at most 100 items, so the watchdogs use a second server entry on the same plant.
void FillProcessor(TProcessor& p, const std::string& server) {
  p.ProcPeriod = 1;
  p.ControlMode = kControlMode;
  p.IsAliveTag = "WD.ISALIVE";
  p.ItIsAliveTag = "WD.ITISALIVE";
  p.WDServerID = 2;
  p.AliveTime = 3;
  TServerEntry& s = AddServer(p, 1);
  s.name = server;
  s.alias = "DCS";
  TServerEntry& w = AddServer(p, 2);
  w.name = server;
  w.alias = "DCS watchdogs";
  TVarSet& set = AddVarSet(p, 1);
  set.order = 1;
  for (int i = 1; i <= kVars; ++i) {
    const int n = CreateVariable(p);
    TVar& v = p.var(n);
    v.name = fmt::format("V{}", i);
    v.role = RoleOf(i);
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = v.InitValue = 50;
    v.ProcAverage = v.OldProcAverage = v.CalcAverage = v.OldCalcAverage = v.CorrAverage = v.OldCorrAverage =
        50;
    v.OldValue = v.OldCalcValue = v.OldCorrValue = 50;
    v.ControlMin = 5;
    v.ControlMax = 95;
    if (v.role == kMV) {
      v.MoveControl = true;
      v.MaxMoveUp = v.MaxMoveDown = 0.5;
      v.OutputError = 1;
    }
    AddMember(set, n, v.Order);
    TVarLink& link = AddLink(p, p.LinkN() + 1);
    link.VarID = n;
    link.VarOrder = v.Order;
    link.ServerID = 1;
    link.LinkDir = v.role == kMV ? 0 : 1;
    link.Tag = TagOf(i);
    link.Attr = "Value";
    if (v.role == kMV) {
      TWDLink& wd = AddWDLink(p, p.WDNum() + 1);
      wd.VarID = n;
      wd.VarOrder = v.Order;
      wd.ServerID = 2;
      wd.Tag = fmt::format("MV{}.WD", i);
      wd.TagReqMode = fmt::format("MV{}.REQ", i);
      wd.Action = 1;
    }
  }
  for (int t = 1; t <= kTrendsPerPage; ++t) {
    addTrend(p.trends.pages[1], &p.var(kMVs + t), "%", "", "ProcValue", 0x0000FF);
    addTrend(p.trends.pages[2], &p.var(t), "t/h", "", "ProcValue", 0x008000);
  }
  // Each CV as a running controller would have saved it: its bias makes the model give 50.
  for (int c = 1; c <= kCVs; ++c) {
    TVar& v = p.var(kMVs + c);
    double s = 0;
    for (int r = 1; r <= kMVs; ++r) s += GainOf(r, c) * 50;
    v.CalcValue = v.CalcAverage = v.OldCalcAverage = v.OldCalcValue = s;
    v.innovation = 50 - s;
    v.maxInnovationSize = 1000;  // the calibration may hold the whole bias
  }
  TTuning& m = AddModel(p, 1);
  ResizeModel(m, kMVs, kCVs);
  m.order = 1;
  m.AssociatedVSID = m.AssociatedVSOrder = 1;
  for (int r = 1; r <= kMVs; ++r) m.HVID[r - 1] = m.HVOrder[r - 1] = r;
  for (int c = 1; c <= kCVs; ++c) m.VVID[c - 1] = m.VVOrder[c - 1] = kMVs + c;
  for (int r = 1; r <= kMVs; ++r)
    for (int c = 1; c <= kCVs; ++c) {
      TTransferFunction& cell = m.cells.at(r, c);
      cell.typ = kCellTransfer;
      cell.k = GainOf(r, c);
      cell.num = "1";
      cell.denum = fmt::format("{} 1", TauOf(r, c));
      cell.timeDelay = DeadOf(r, c);
      cell.inputOrder = r;
      cell.OutputOrder = kMVs + c;
      m.Ctrl.at(r, c) = 1;
    }
}

// The plant behind one processor: the model's responses 10 % stronger, noisy CVs.
std::string PlantText(int seed) {
  std::string t = fmt::format("*=plant\nstep=1\nseed={}\n", seed);
  for (int i = 1; i <= kVars; ++i)
    t += fmt::format("*=tag\nname={}\nvalue=50\n{}", TagOf(i), RoleOf(i) == kCV ? "noise=0,05\n" : "");
  t += "*=tag\nname=WD.ISALIVE\ntype=integer\n*=tag\nname=WD.ITISALIVE\ntype=integer\necho=WD.ISALIVE\n";
  for (int i = 1; i <= kMVs; ++i)
    t +=
        fmt::format("*=tag\nname=MV{0}.WD\ntype=integer\nvalue=11\n*=tag\nname=MV{0}.REQ\ntype=integer\n", i);
  for (int r = 1; r <= kMVs; ++r)
    for (int c = 1; c <= kCVs; ++c)
      t += fmt::format("*=response\nfrom={}\nto={}\ngain={}\ntau={}\ndead={}\n", TagOf(r), TagOf(kMVs + c),
                       1.1 * GainOf(r, c), 60 * TauOf(r, c), 60 * DeadOf(r, c));
  return t;
}

long long HeapInUse() { return static_cast<long long>(mallinfo2().uordblks); }
long long ResidentBytes() {
  long long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Counts what the station tells: operator messages and message-list lines are kept (they are few),
// the debug trace (a line per OPC call) only counted, as the console's debug output keeps nothing.
class CountingNotifier final : public Notifier {
 public:
  void Message(std::string_view text) override { messages.emplace_back(text); }
  void MessageList(std::string_view) override { ++list_lines; }
  void Trace(std::string_view) override { ++trace_lines; }

  std::vector<std::string> messages;
  long long list_lines = 0;
  long long trace_lines = 0;
};

// The running station with every application loaded from its project file.
struct FullSystem {
  fs::path dir = fs::temp_directory_path() / fmt::format("velmora-scale-{}", ::getpid());
  ManualClock clock{TimePoint{} + std::chrono::hours(24 * 365 * 56)};
  CountingNotifier notifier;
  FixedPrompt prompt{ArchiveChoice::CreateNew};
  std::unique_ptr<Station> station;
  AutoActivation activation;
  long long ticks = 0;

  TContext& ctx() { return station->ctx; }
  const TContext& ctx() const { return station->ctx; }

  explicit FullSystem(int apps = kApps) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    station = std::make_unique<Station>(StationSetup{clock, notifier, prompt, dir});
    activation = AutoActivation(&station->log, &notifier);
    for (int a = 1; a <= apps; ++a) {
      TApp app;
      app.name = fmt::format("App{}", a);
      for (int p = 1; p <= kProcs; ++p) {
        TProcessor& proc = AddProcessor(app, p);
        proc.name = fmt::format("P{}", p);
        const std::string plant = fmt::format("a{}p{}", a, p);
        FillProcessor(proc, "sim:" + plant);
        std::ofstream(dir / (plant + ".plant"), std::ios::binary) << PlantText(a * 100 + p);
      }
      const fs::path file = dir / fmt::format("app{}.flt", a);
      WriteProjectFile(app, file, TrendsFileHooks());
      station->Load(file);
    }
    // The processors come into service one after another, so their minutes are spread over the
    // ticks: about 7 cycles a tick.
    int n = 0;
    for (TApp& app : ctx().apps)
      for (TProcessor& proc : app.processors) proc.StepCountdown = 1 + (n++ % proc.ProcPeriodSteps);
  }
  ~FullSystem() { fs::remove_all(dir); }

  // One second of the station; returns its duration in milliseconds, and keeps the processor time
  // it took (the tick runs on this thread), which other work on the machine does not stretch.
  double Tick() {
    clock.Advance(std::chrono::seconds(1));
    const double cpu_start = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    activation.BeforeTick(ctx());
    station->Tick();
    ++ticks;
    last_cpu_ms = ThreadCpuMs() - cpu_start;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  double last_cpu_ms = 0;

  static double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
  }

  long long TrendPoints() const {
    long long n = 0;
    for (const TApp& app : ctx().apps)
      for (const TProcessor& proc : app.processors)
        for (const TPage& page : proc.trends.pages)
          for (const auto& t : page.variables)
            if (t && t->series) n += static_cast<long long>(t->series->points.size());
    return n;
  }
  long long TimingPoints() const {
    long long n = 0;
    for (const TApp& app : ctx().apps)
      for (const TProcessor& proc : app.processors)
        for (const auto& series : proc.diag.SeriesList) n += static_cast<long long>(series.size());
    return n;
  }
  long long ArchiveBytes() const {
    long long n = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "data"))
      if (entry.is_regular_file()) n += static_cast<long long>(entry.file_size());
    return n;
  }

  int ActiveProcessors() const {
    int n = 0;
    for (const TApp& app : ctx().apps)
      for (const TProcessor& proc : app.processors) n += proc.ActMode == kModeActive;
    return n;
  }
};

FullSystem& System() {
  static FullSystem system;  // kept to the end: the second hour follows the first
  return system;
}

void RunHour(benchmark::State& state) {
  FullSystem& s = System();
  double worst = 0, cpu_sum = 0, cpu_worst = 0;
  const long long heap_before = HeapInUse(), points_before = s.TrendPoints(),
                  timing_before = s.TimingPoints();
  for (auto _ : state) {
    const double ms = s.Tick();
    worst = std::max(worst, ms);
    cpu_sum += s.last_cpu_ms;
    cpu_worst = std::max(cpu_worst, s.last_cpu_ms);
    state.SetIterationTime(ms / 1000);
  }
  state.counters["worst_ms"] = worst;
  // The processor time of the ticks, which other work on the machine does not stretch.
  state.counters["cpu_avg_ms"] = cpu_sum / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["cpu_worst_ms"] = cpu_worst;
  state.counters["control_mode"] = kControlMode;
  state.counters["heap_MB"] = static_cast<double>(HeapInUse()) / (1 << 20);
  state.counters["rss_MB"] = static_cast<double>(ResidentBytes()) / (1 << 20);
  const long long growth = HeapInUse() - heap_before, points = s.TrendPoints() - points_before;
  state.counters["heap_growth_kB"] = static_cast<double>(growth) / 1024;
  state.counters["trend_points"] = static_cast<double>(points);
  // The timing series of the cycle stages grow too (a point per stage and cycle, up to their cap).
  state.counters["timing_points"] = static_cast<double>(s.TimingPoints() - timing_before);
  state.counters["bytes_per_point"] =
      points > 0 ? static_cast<double>(growth) / static_cast<double>(points) : 0;
  state.counters["archive_MB"] = static_cast<double>(s.ArchiveBytes()) / (1 << 20);
  state.counters["active_procs"] = s.ActiveProcessors();
  state.counters["messages"] = static_cast<double>(s.notifier.messages.size());
}

// Empties every archive down to its header (a station's archives are exported and cleared now and
// then); the writer notices and goes on appending. Keeps a week of soak within the disk.
void ClearArchives(FullSystem& s) {
  for (TApp& app : s.ctx().apps)
    for (TProcessor& proc : app.processors) {
      const std::string header = proc.archive.header;
      if (header.empty()) continue;
      std::ofstream(proc.archive.archName, std::ios::binary | std::ios::trunc) << header << "\r\n";
    }
}

// A week of the station at fast pace (VELMORA_SOAK_DAYS days, default 7, of VELMORA_SOAK_APPS
// applications of 20 processors, default 20: the full size). Per simulated day: the average and the
// worst tick and the resident memory at the day's end; the counters compare the last day with the
// first. The archives are cleared at each midnight to stay within the disk.
void BM_Soak(benchmark::State& state) {
  const int days = EnvInt("VELMORA_SOAK_DAYS", 7);
  const int apps = EnvInt("VELMORA_SOAK_APPS", kApps);
  for (auto _ : state) {
    FullSystem s(apps);
    struct Day {
      double sum = 0, worst = 0;          // wall time of the ticks
      double cpu_sum = 0, cpu_worst = 0;  // their processor time
      long long rss = 0;
    };
    std::vector<Day> log;
    for (int d = 0; d < days; ++d) {
      Day day;
      for (int t = 0; t < 24 * kHour; ++t) {
        const double ms = s.Tick();
        day.sum += ms;
        day.worst = std::max(day.worst, ms);
        day.cpu_sum += s.last_cpu_ms;
        day.cpu_worst = std::max(day.cpu_worst, s.last_cpu_ms);
      }
      day.rss = ResidentBytes();
      log.push_back(day);
      fmt::print(stderr,
                 "soak day {}: average tick {:.3f} ms (processor {:.3f} ms), worst {:.1f} ms (processor {:.1f} ms), "
                 "resident {:.1f} MB, trend points {}, timing points {}, events listed {}\n",
                 d + 1, day.sum / (24 * kHour), day.cpu_sum / (24 * kHour), day.worst, day.cpu_worst,
                 static_cast<double>(day.rss) / (1 << 20), s.TrendPoints(), s.TimingPoints(),
                 s.station->log.Rows().size());
      ClearArchives(s);
    }
    const Day& first = log.front();
    const Day& last = log.back();
    state.counters["days"] = days;
    state.counters["processors"] = apps * kProcs;
    state.counters["day1_avg_ms"] = first.sum / (24 * kHour);
    state.counters["dayN_avg_ms"] = last.sum / (24 * kHour);
    state.counters["day1_worst_ms"] = first.worst;
    state.counters["dayN_worst_ms"] = last.worst;
    state.counters["day1_rss_MB"] = static_cast<double>(first.rss) / (1 << 20);
    state.counters["dayN_rss_MB"] = static_cast<double>(last.rss) / (1 << 20);
    state.counters["rss_ratio"] = static_cast<double>(last.rss) / static_cast<double>(first.rss);
    state.counters["avg_ratio"] = last.sum / first.sum;
    state.counters["worst_ratio"] = last.worst / first.worst;
    state.counters["day1_cpu_avg_ms"] = first.cpu_sum / (24 * kHour);
    state.counters["dayN_cpu_avg_ms"] = last.cpu_sum / (24 * kHour);
    state.counters["day1_cpu_worst_ms"] = first.cpu_worst;
    state.counters["dayN_cpu_worst_ms"] = last.cpu_worst;
    state.counters["cpu_avg_ratio"] = last.cpu_sum / first.cpu_sum;
    state.counters["cpu_worst_ratio"] = last.cpu_worst / first.cpu_worst;
  }
}
// Registered only when VELMORA_SOAK_DAYS is set: it runs for hours.
const bool kSoakRegistered =
    std::getenv("VELMORA_SOAK_DAYS") != nullptr &&
    (benchmark::RegisterBenchmark("BM_Soak", BM_Soak)->Iterations(1)->Unit(benchmark::kSecond), true);

// Disk growth per simulated day at full scale, and what compressing it costs: the station runs
// VELMORA_ARCHIVE_TICKS seconds (default 3600), then every processor's archive is compressed as a
// segment with each frame size, group size and zstd level of the table, on this thread, as the
// segment thread would. The figures are scaled to a day (x 86400 / ticks); the CPU share is the compression's
// processor time per simulated second, which runs beside the tick, not in it.
void BM_ArchiveDayOnDisk(benchmark::State& state) {
  const int ticks = EnvInt("VELMORA_ARCHIVE_TICKS", kHour);
  for (auto _ : state) {
    FullSystem s;
    for (int t = 0; t < ticks; ++t) s.Tick();
    std::vector<fs::path> archives;
    for (const TApp& app : s.ctx().apps)
      for (const TProcessor& proc : app.processors) archives.emplace_back(proc.archive.archName);
    int64_t plain = 0;
    for (const fs::path& a : archives) plain += static_cast<int64_t>(fs::file_size(a));
    const double day = 86400.0 / ticks;
    fmt::print(stderr, "{} ticks, {} archives: {:.1f} MB plain, {:.2f} GB a day\n", ticks, archives.size(),
               static_cast<double>(plain) / 1e6, static_cast<double>(plain) * day / 1e9);
    state.counters["plain_GB_day"] = static_cast<double>(plain) * day / 1e9;
    // Frames of whole rows (group 0), and frames cut into groups of columns of that many bytes.
    const struct {
      std::size_t frame;
      int level;
      std::size_t group;
    } ways[] = {{1 << 20, 3, 0},       {1 << 23, 3, 1 << 17}, {1 << 23, 1, 1 << 17}, {1 << 23, 9, 1 << 17},
                {1 << 22, 3, 1 << 16}, {1 << 23, 3, 1 << 15}, {1 << 24, 3, 1 << 18}};
    for (const auto& way : ways) {
      int64_t packed = 0;
      const auto cpu_start = std::clock();
      for (const fs::path& a : archives) {
        const fs::path target = a.string() + ".bench.zst";
        CompressSegment(a, target, SegmentCompression{way.frame, way.level, way.group});
        packed += static_cast<int64_t>(fs::file_size(target));
        fs::remove(target);
      }
      const double cpu_s = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
      const std::string key = fmt::format("f{}k_g{}k_l{}", way.frame >> 10, way.group >> 10, way.level);
      fmt::print(
          stderr,
          "frame {} kB, groups {} kB, level {}: {:.3f} GB a day on disk, ratio {:.1f}, compression {:.1f} s "
          "CPU for {:.1f} MB ({:.1f} MB/s), {:.3f} ms per simulated second ({:.3f} % of a core)\n",
          way.frame >> 10, way.group >> 10, way.level, static_cast<double>(packed) * day / 1e9,
          static_cast<double>(plain) / static_cast<double>(packed), cpu_s, static_cast<double>(plain) / 1e6,
          static_cast<double>(plain) / 1e6 / cpu_s, cpu_s * 1000 / ticks, cpu_s * 100 / ticks);
      state.counters[key + "_GB_day"] = static_cast<double>(packed) * day / 1e9;
      state.counters[key + "_ratio"] = static_cast<double>(plain) / static_cast<double>(packed);
      state.counters[key + "_cpu_ms_per_s"] = cpu_s * 1000 / ticks;
    }
  }
}
// Registered only when VELMORA_ARCHIVE_TICKS is set: it runs long.
const bool kArchiveDayRegistered = std::getenv("VELMORA_ARCHIVE_TICKS") != nullptr &&
                                   (benchmark::RegisterBenchmark("BM_ArchiveDayOnDisk", BM_ArchiveDayOnDisk)
                                        ->Iterations(1)
                                        ->Unit(benchmark::kSecond),
                                    true);

// The first hour brings everything into service and runs it; the second runs on.
void BM_FullScaleFirstHour(benchmark::State& state) { RunHour(state); }
void BM_FullScaleSecondHour(benchmark::State& state) { RunHour(state); }
BENCHMARK(BM_FullScaleFirstHour)->Iterations(kHour)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScaleSecondHour)->Iterations(kHour)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
