// The first look-up by time of a run in a 2 GB archive, with the row-order file beside it and
// without it (the order learnt by reading the file), against one read of the plain file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "big_processor.h"
#include "file_read.h"
#include "history/archive_query.h"
#include "history/archive_reader.h"
#include "history/archive_row_order.h"
#include "history/archive_seek.h"
#include "history/archive_time.h"
#include "history/archive_writer.h"

namespace {

using namespace velmora;
using namespace velmora::bench;

constexpr int64_t kHistoryBytes = int64_t{2} << 30;

// Rows one second apart from 1.1.2026 0:00, written as one stream until the file has 2 GB; the
// values change every row in the first variables so that rows differ.
struct History {
  fs::path dir = TempDir();
  std::unique_ptr<TProcessor> proc = BigProcessor(dir);
  int64_t bytes = 0;
  int64_t rows = 0;
  CivilSeconds first = 0;

  History() {
    TProcArchive& a = proc->archive;
    std::ofstream out(a.archName, std::ios::binary);
    out << BuildHeader(a) << "\r\n";
    first = LocalCivilSeconds(std::chrono::sys_days{std::chrono::year{2026} / 1 / 1});
    std::string row;
    while (bytes < kHistoryBytes) {
      proc->var(1).ProcValue = static_cast<double>(rows);
      row.clear();
      AppendRow(row, a, first + rows, DefaultFormat());
      row += "\r\n";
      out << row;
      bytes += static_cast<int64_t>(row.size());
      ++rows;
    }
    out.close();
    bytes = static_cast<int64_t>(fs::file_size(a.archName));
    // The row-order file, as the writer or the check off the tick leaves it.
    ArchiveSeeker seeker(a.archName);
    CheckRowOrder(a, seeker, OrderCheck::kInline);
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
  ReadWholeFile(state, h.proc->archive.archName, h.bytes);
}
BENCHMARK(ReadPlainFileOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

// A run's first look-up: nothing known in memory, the row-order file beside the archive.
void FirstLookUpOfARun(benchmark::State& state) {
  History& h = TheHistory();
  int64_t read = 0;
  for (auto _ : state) {
    TProcArchive a;
    a.archName = h.proc->archive.archName;
    a.procName = h.proc->archive.procName;
    const int64_t before = archive_bytes_read::Total();
    const std::string value = FindArchiveValue(a, h.Middle(), "PV1.ProcValue", OrderCheck::kOffTick);
    read = archive_bytes_read::Total() - before;
    if (value != std::to_string(h.rows / 2)) std::abort();
  }
  state.counters["bytes_read"] = static_cast<double>(read);
  state.counters["file_bytes"] = static_cast<double>(h.bytes);
}
BENCHMARK(FirstLookUpOfARun)->Unit(benchmark::kMicrosecond);

// The same without the row-order file: the order is learnt by reading the file (as before it was kept).
void FirstLookUpWithoutRowOrderFile(benchmark::State& state) {
  History& h = TheHistory();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(RowOrderPath(h.proc->archive.archName));
    TProcArchive a;
    a.archName = h.proc->archive.archName;
    a.procName = h.proc->archive.procName;
    state.ResumeTiming();
    const std::string value = FindArchiveValue(a, h.Middle(), "PV1.ProcValue", OrderCheck::kInline);
    if (value != std::to_string(h.rows / 2)) std::abort();
  }
}
BENCHMARK(FirstLookUpWithoutRowOrderFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
