// Archives that grow for months: a lab look-up in the middle of a 2 GB archive by bisection against
// the row-by-row scan, and loading the example with 2 GB archives against loading it with new ones.
// The big files go to a temporary folder (checked for free space first) and are removed at the end.
#include <benchmark/benchmark.h>
#include <sys/statvfs.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "big_processor.h"
#include "engine/process_memory.h"
#include "engine/station.h"
#include "history/archive_query.h"
#include "history/archive_seek.h"
#include "history/archive_time.h"

namespace {

const bool kStationHeap = (velmora::KeepFreedMemoryForReuse(), true);

using namespace velmora;
using namespace velmora::bench;

constexpr int64_t kBigBytes = int64_t{2} << 30;

bool EnoughSpace(const fs::path& dir, int64_t bytes) {
  struct statvfs s {};
  if (::statvfs(dir.c_str(), &s) != 0) return false;
  return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize) > bytes + (int64_t{1} << 30);
}

// Appends rows of the processor's current structure to its archive until it holds `bytes`: one row
// every `step` seconds ending at `last`, ProcValue of variable 1 the row's number.
int64_t FillArchive(TProcessor& p, int64_t bytes, CivilSeconds last, int step) {
  const std::string sample = BuildRow(p.archive, last) + "\r\n";
  const int64_t have = static_cast<int64_t>(fs::file_size(p.archive.archName));
  const int64_t rows = (bytes - have) / static_cast<int64_t>(sample.size());
  std::ofstream out(p.archive.archName, std::ios::binary | std::ios::app);
  std::string row;
  for (int64_t i = 0; i < rows; ++i) {
    p.var(1).ProcValue = static_cast<double>(i);
    row.clear();
    AppendRow(row, p.archive, last - (rows - 1 - i) * step, DefaultFormat());
    row += "\r\n";
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  ForgetRowOrder(p.archive);
  p.archive.knownSize = -1;
  return rows;
}

// ---- lab look-up ----

struct BigArchive {
  fs::path dir = TempDir();
  std::unique_ptr<TProcessor> proc;
  CivilSeconds first = 0, last = 0;
  int64_t rows = 0;
  double orderCheckMs = 0;
  bool ok = false;

  BigArchive() {
    if (!EnoughSpace(dir, kBigBytes)) return;
    proc = BigProcessor(dir);
    last = LocalCivilSeconds(std::chrono::system_clock::now());
    rows = FillArchive(*proc, kBigBytes, last, 1);
    first = last - (rows - 1);
    // The first look-up of a run checks the rows' order once (a read of the whole file).
    const auto start = std::chrono::steady_clock::now();
    FindArchiveValue(proc->archive, first, "PV1.ProcValue");
    orderCheckMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ok = true;
  }
  ~BigArchive() { fs::remove_all(dir); }
  CivilSeconds Middle() const { return first + rows / 2; }
};

BigArchive& Big() {
  static BigArchive big;
  return big;
}

void LabLookUpBisection(benchmark::State& state) {
  BigArchive& big = Big();
  if (!big.ok) return state.SkipWithError("not enough free disk space for a 2 GB archive");
  std::string value;
  for (auto _ : state) value = FindArchiveValue(big.proc->archive, big.Middle(), "PV1.ProcValue");
  if (value != std::to_string(big.rows / 2)) state.SkipWithError(("wrong value " + value).c_str());
  state.counters["archive_GB"] = static_cast<double>(fs::file_size(big.proc->archive.archName)) / (1 << 30);
  state.counters["rows"] = static_cast<double>(big.rows);
  state.counters["first_lookup_order_check_ms"] = big.orderCheckMs;
}
BENCHMARK(LabLookUpBisection)->Unit(benchmark::kMillisecond);

void LabLookUpScan(benchmark::State& state) {
  BigArchive& big = Big();
  if (!big.ok) return state.SkipWithError("not enough free disk space for a 2 GB archive");
  std::string value;
  for (auto _ : state)
    value = ArchiveValueAt(big.proc->archive.archName, big.proc->archive.procName, big.Middle(), "PV1.ProcValue");
  if (value != std::to_string(big.rows / 2)) state.SkipWithError(("wrong value " + value).c_str());
}
BENCHMARK(LabLookUpScan)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- loading the example ----

// A copy of the example with its archives: new (header only) or grown to 2 GB each, their rows
// ending `age` before the station's clock (one row per processor period).
struct ExampleWithArchives {
  fs::path dir = TempDir();
  ManualClock clock{std::chrono::system_clock::now()};
  RecordingNotifier notifier;
  FixedPrompt prompt{ArchiveChoice::Keep};
  bool ok = false;

  ExampleWithArchives(int64_t bytes, std::chrono::seconds age) {
    for (const auto& e : fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "examples" / "fractionator"))
      fs::copy_file(e.path(), dir / e.path().filename());
    {
      FixedPrompt create{ArchiveChoice::CreateNew};
      Station st(StationSetup{clock, notifier, create, dir});
      const int n = st.Load(dir / "fractionator.flt");
      if (n == 0) return;
      if (bytes > 0) {
        if (!EnoughSpace(dir, bytes * st.ctx.apps[n].ProcN())) return;
        for (TProcessor& p : st.ctx.apps[n].processors)
          FillArchive(p, bytes, LocalCivilSeconds(clock.now() - age), std::max(1, p.ProcPeriodSteps));
      }
    }
    ok = true;
  }
  ~ExampleWithArchives() { fs::remove_all(dir); }

  void Load() {
    Station st(StationSetup{clock, notifier, prompt, dir});
    benchmark::DoNotOptimize(st.Load(dir / "fractionator.flt"));
  }
};

void LoadExample(benchmark::State& state) {
  const int64_t bytes = state.range(0) ? kBigBytes : 0;
  const auto age = std::chrono::hours(state.range(1));
  ExampleWithArchives example(bytes, age);
  if (!example.ok) return state.SkipWithError("not enough free disk space for the archives");
  for (auto _ : state) example.Load();
  int64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(example.dir / "data"))
    if (e.is_regular_file()) total += static_cast<int64_t>(e.file_size());
  state.counters["archives_GB"] = static_cast<double>(total) / (1 << 30);
}
// New archives; 2 GB archives whose rows end 48 h ago (all before the 24 h window); 2 GB archives
// running up to now (the window's day of rows is read).
BENCHMARK(LoadExample)->Args({0, 0})->Args({1, 48})->Args({1, 0})->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
