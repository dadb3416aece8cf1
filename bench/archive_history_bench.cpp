// A processor's history of 2 GB in compressed daily segments and a live file, against the same rows
// in one plain file: the first look-up of a run, and a trend page's load of one segment's rows; and
// the archive comparison's row count over a year of daily segments.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "big_processor.h"
#include "file_read.h"
#include "history/archive_history.h"
#include "history/archive_query.h"
#include "history/archive_reader.h"
#include "history/archive_rollover.h"
#include "history/archive_seek.h"
#include "history/archive_takeover.h"
#include "history/archive_time.h"
#include "history/archive_writer.h"

namespace {

using namespace velmora;
using namespace velmora::bench;

constexpr int64_t kHistoryBytes = int64_t{2} << 30;
constexpr int64_t kSegmentBytes = int64_t{256} << 20;  // a "day" of a large station's processor

// Rows one second apart from 1.1.2026 0:00 whose measured and calculated values move every row: one
// plain file of them all (plain/Unit1.arc) and the same rows as a history (seg/): compressed
// segments of kSegmentBytes and the last part in the live file with its row-order file.
struct History {
  fs::path dir = TempDir();
  std::unique_ptr<TProcessor> proc = BigProcessor(dir);
  TProcArchive plain, segmented;
  int64_t bytes = 0;
  int64_t rows = 0;
  int64_t compressed = 0;
  CivilSeconds first = 0;
  std::vector<CivilSeconds> starts;  // each segment's first row time

  History() {
    fs::create_directories(dir / "plain");
    fs::create_directories(dir / "seg" / "Unit1");
    plain = segmented = proc->archive;
    plain.archName = (dir / "plain" / "Unit1.arc").string();
    segmented.archName = (dir / "seg" / "Unit1.arc").string();
    const std::string header = BuildHeader(proc->archive) + "\r\n";
    std::ofstream whole(plain.archName, std::ios::binary);
    whole << header;
    first = LocalCivilSeconds(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> real(-1000, 1000);
    std::string part = header, row;
    auto close_part = [&](bool last) {
      if (last) {
        std::ofstream(segmented.archName, std::ios::binary) << part;
        return;
      }
      const fs::path chunk = dir / "chunk.arc";
      std::ofstream(chunk, std::ios::binary) << part;
      const fs::path seg = dir / "seg" / "Unit1" / (SegmentStem(starts.back()) + ".arc.zst");
      compressed += CompressSegment(chunk, seg).compressedBytes;
      fs::remove(chunk);
    };
    while (bytes < kHistoryBytes) {
      for (int v = 1; v <= proc->PVN(); ++v) {
        proc->var(v).ProcValue = real(rng);
        proc->var(v).CalcValue = real(rng);
      }
      if (part.size() == header.size()) starts.push_back(first + rows);
      row.clear();
      AppendRow(row, proc->archive, first + rows, DefaultFormat());
      row += "\r\n";
      whole << row;
      part += row;
      bytes += static_cast<int64_t>(row.size());
      ++rows;
      if (static_cast<int64_t>(part.size()) >= kSegmentBytes && bytes < kHistoryBytes) {
        close_part(false);
        part = header;
      }
    }
    close_part(true);
    whole.close();
    bytes = static_cast<int64_t>(fs::file_size(plain.archName));
    // The row-order files, as the writer leaves them.
    for (TProcArchive* a : {&plain, &segmented}) {
      ArchiveSeeker seeker(a->archName);
      CheckRowOrder(*a, seeker, OrderCheck::kInline);
    }
  }
  ~History() { fs::remove_all(dir); }

  CivilSeconds Middle() const { return first + rows / 2; }
};

History& TheHistory() {
  static History h;
  return h;
}

void ReadPlainFileOnce(benchmark::State& state) {
  History& h = TheHistory();
  ReadWholeFile(state, h.plain.archName, h.bytes);
  state.counters["segments"] = static_cast<double>(h.starts.size() - 1);
  state.counters["compressed_bytes"] = static_cast<double>(h.compressed);
  state.counters["ratio"] =
      static_cast<double>(h.bytes) / static_cast<double>(std::max<int64_t>(1, h.compressed));
}
BENCHMARK(ReadPlainFileOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

// A run's first look-up in the middle of the history: nothing known in memory; the segment chosen
// by its name, one frame decompressed.
void FirstLookUpAcrossSegments(benchmark::State& state) {
  History& h = TheHistory();
  int64_t read = 0;
  for (auto _ : state) {
    TProcArchive a;
    a.archName = h.segmented.archName;
    a.procName = h.segmented.procName;
    const int64_t before = archive_bytes_read::Total();
    const std::string value = FindArchiveValue(a, h.Middle(), "PV1.ProcValue", OrderCheck::kOffTick);
    read = archive_bytes_read::Total() - before;
    if (value == "NaN") std::abort();
  }
  state.counters["bytes_read"] = static_cast<double>(read);
  state.counters["history_bytes"] = static_cast<double>(h.bytes);
}
BENCHMARK(FirstLookUpAcrossSegments)->Unit(benchmark::kMicrosecond);

// A trend page (10 trends) loading the rows of one segment's time: from the compressed segment, and
// from the plain file (its bytes found by bisection), the same rows either way.
const std::vector<std::string> kPage = {"PV1.ProcValue",  "PV2.ProcValue",  "PV10.CalcValue", "PV20.SV",
                                        "PV33.ProcValue", "PV47.CalcValue", "PV60.ProcValue", "PV75.SV",
                                        "PV88.ProcValue", "PV100.CalcValue"};

void TrendPageLoad(benchmark::State& state, bool from_segments) {
  History& h = TheHistory();
  const CivilSeconds from = h.starts[2], to = h.starts[3];
  std::size_t points = 0;
  for (auto _ : state) {
    const auto columns = LoadColumnRange(from_segments ? h.segmented : h.plain, kPage, from, to);
    points = columns[0].points.size();
    if (points != static_cast<std::size_t>(to - from)) {
      state.SkipWithError(("rows " + std::to_string(points) + " of " + std::to_string(to - from)).c_str());
      break;
    }
  }
  state.counters["rows"] = static_cast<double>(points);
}
void TrendPageLoadFromPlainFile(benchmark::State& state) { TrendPageLoad(state, false); }
void TrendPageLoadFromSegments(benchmark::State& state) { TrendPageLoad(state, true); }
BENCHMARK(TrendPageLoadFromPlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(TrendPageLoadFromSegments)->Unit(benchmark::kMillisecond);

// The comparison shown when a project's archive header differs counts the rows of every segment: over
// a year of daily segments (400, each opened for its seek table and header) of the large processor.
void CompareOverAYearOfSegments(benchmark::State& state) {
  const fs::path dir = TempDir();
  auto proc = BigProcessor(dir);
  TProcArchive a = proc->archive;
  a.archName = (dir / "Unit1.arc").string();
  const std::string header = BuildHeader(a) + "\r\n";
  std::string day = header;
  const CivilSeconds first = LocalCivilSeconds(std::chrono::sys_days{std::chrono::year{2025} / 11 / 1});
  for (int r = 0; r < 20; ++r) {
    day += BuildRow(a, first + r, DefaultFormat());
    day += "\r\n";
  }
  std::ofstream(dir / "day.arc", std::ios::binary) << day;
  fs::create_directories(dir / "Unit1");
  const fs::path one = dir / "one.arc.zst";
  CompressSegment(dir / "day.arc", one);
  for (int d = 0; d < 400; ++d)
    fs::copy_file(one, dir / "Unit1" / (SegmentStem(first + d * 86400) + ".arc.zst"));
  std::ofstream(a.archName, std::ios::binary) << day;
  int64_t rows = 0;
  for (auto _ : state) rows = CompareArchive(a, a.archName).segmentRows;
  state.counters["segments"] = 400;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["segment_bytes"] = static_cast<double>(fs::file_size(one));
  fs::remove_all(dir);
}
BENCHMARK(CompareOverAYearOfSegments)->Unit(benchmark::kMillisecond);

}  // namespace
