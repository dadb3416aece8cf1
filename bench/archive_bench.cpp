// Archive performance: saveParam against the literal per-cell way, and loading all trend pages
// from a large archive against reading that file once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "big_processor.h"
#include "engine/process_memory.h"
#include "history/archive_cells.h"
#include "history/archive_reader.h"
#include "history/archive_time.h"
#include "history/archive_writer.h"
#include "model/coded_values.h"
#include "model/processor_record.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_page_set.h"
#include "trends/trend_series.h"

namespace {

// The heap as the station keeps it (velmora-tool and the console set it at start).
const bool kStationHeap = (velmora::KeepFreedMemoryForReuse(), true);

using namespace velmora;
using namespace velmora::bench;
namespace fs = std::filesystem;

void SaveParam(benchmark::State& state) {
  const fs::path dir = TempDir();
  auto p = BigProcessor(dir);
  const TimePoint now = std::chrono::system_clock::now();
  for (auto _ : state) {
    p->var(1).ProcValue += 1;
    saveParam(p->archive, now);
  }
  state.counters["row_bytes"] = static_cast<double>(BuildRow(p->archive, 0).size());
  fs::remove_all(dir);
}
BENCHMARK(SaveParam)->Unit(benchmark::kMillisecond)->Iterations(200);

std::string Md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// The literal way: read the header back and hash both, reopen the file and write and flush each cell.
void SaveParamLiteral(benchmark::State& state) {
  const fs::path dir = TempDir();
  auto p = BigProcessor(dir);
  for (auto _ : state) {
    p->var(1).ProcValue += 1;
    std::string first;
    {
      std::ifstream in(p->archive.archName, std::ios::binary);
      std::getline(in, first);
      if (!first.empty() && first.back() == '\r') first.pop_back();
    }
    if (Md5Hex(first) != Md5Hex(BuildHeader(p->archive))) std::abort();
    const std::string row = BuildRow(p->archive, LocalCivilSeconds(std::chrono::system_clock::now()));
    std::ofstream out(p->archive.archName, std::ios::binary | std::ios::app);
    std::size_t start = 0;
    for (std::size_t end; (end = row.find(';', start)) != std::string::npos; start = end + 1) {
      out.write(row.data() + start, static_cast<std::streamsize>(end - start + 1));
      out.flush();
    }
    out << "\r\n";
  }
  fs::remove_all(dir);
}
BENCHMARK(SaveParamLiteral)->Unit(benchmark::kMillisecond)->Iterations(40);

// ---- trends from a large archive ----

// Size of the generated archive; 200 MB keeps the bench within the build machine's means.
constexpr std::size_t kArchiveBytes = std::size_t{200} << 20;

struct BigArchive {
  fs::path dir = TempDir();
  std::unique_ptr<TProcessor> proc = BigProcessor(dir);
  std::size_t bytes = 0;

  BigArchive() {
    // Rows one second apart, appended through the writer until the file has its size.
    TimePoint t = std::chrono::system_clock::now();
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> real(-1000, 1000);
    while ((bytes = fs::file_size(proc->archive.archName)) < kArchiveBytes) {
      // Measured and calculated values move every row; setpoints and the rest hold.
      for (int v = 1; v <= proc->PVN(); ++v) {
        proc->var(v).ProcValue = real(rng);
        proc->var(v).CalcValue = real(rng);
      }
      saveParam(proc->archive, t);
      t += std::chrono::seconds(1);
    }
    // 30 pages of 10 trends over 300 distinct columns spread over the whole row.
    const char* attrs[] = {"ProcValue", "SV", "CalcValue"};
    for (int n = 1; n <= kTrendPages; ++n)
      for (int i = 0; i < kMaxTrendsPerPage; ++i) {
        const int k = (n - 1) * kMaxTrendsPerPage + i;
        addTrend(proc->trends.pages[n], &proc->var(k % 100 + 1), "", "", attrs[k / 100], 0);
      }
  }
  ~BigArchive() { fs::remove_all(dir); }
};

BigArchive& Archive() {
  static BigArchive archive;
  return archive;
}

// Reading the file once: 1 MB blocks, lines counted.
void ReadArchiveOnce(benchmark::State& state) {
  BigArchive& a = Archive();
  std::string block(std::size_t{1} << 20, '\0');
  for (auto _ : state) {
    const int fd = ::open(a.proc->archive.archName.c_str(), O_RDONLY);
    std::size_t lines = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
      for (const char* p = block.data();
           (p = static_cast<const char*>(std::memchr(p, '\n', block.data() + n - p))); ++p)
        ++lines;
    ::close(fd);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}
BENCHMARK(ReadArchiveOnce)->Unit(benchmark::kMillisecond);

// Reading the file once as a plain text reader does: line by line into a string.
void ReadArchiveLines(benchmark::State& state) {
  BigArchive& a = Archive();
  std::string line;
  for (auto _ : state) {
    std::ifstream in(a.proc->archive.archName, std::ios::binary);
    std::size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}
BENCHMARK(ReadArchiveLines)->Unit(benchmark::kMillisecond);

void LoadAllTrends(benchmark::State& state) {
  BigArchive& a = Archive();
  std::size_t points = 0;
  for (auto _ : state) {
    const ArchiveReadReport report = loadFromArchive(a.proc->trends);
    points = a.proc->trends.pages[30].variables[10]->series->points.size();
    if (report.skipped != 0 || points == 0) std::abort();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
  state.counters["rows"] = static_cast<double>(points);
}
BENCHMARK(LoadAllTrends)->Unit(benchmark::kMillisecond);

// The work of LoadAllTrends beyond reading, on one row kept in cache: finding its end, splitting it
// and reading the wanted numbers, as often as the archive has rows. What LoadAllTrends takes beyond
// ReadArchiveOnce and this is the cost of fetching the rows from memory.
void RowWorkInCache(benchmark::State& state) {
  BigArchive& a = Archive();
  std::ifstream in(a.proc->archive.archName, std::ios::binary);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  row += '\n';
  std::size_t rows = 1;
  for (std::string line; std::getline(in, line);) ++rows;
  const ArchiveHeader h(header);
  std::vector<int> wanted;
  for (int n = 1; n <= kTrendPages; ++n)
    for (int i = 1; i <= a.proc->trends.pages[n].numOfVar; ++i)
      wanted.push_back(h.Find("Unit1." + ArchiveKey(*a.proc->trends.pages[n].variables[i])));
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  std::vector<std::string_view> cells(wanted.size());
  std::vector<double> values(wanted.size());
  for (auto _ : state) {
    for (std::size_t r = 0; r < rows; ++r) {
      const auto* end = static_cast<const char*>(std::memchr(row.data(), '\n', row.size()));
      SplitRow(std::string_view(row.data(), static_cast<std::size_t>(end - row.data())), wanted, cells);
      for (std::size_t c = 0; c < cells.size(); ++c) ReadCellNumber(cells[c], values[c]);
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["columns"] = static_cast<double>(wanted.size());
}
BENCHMARK(RowWorkInCache)->Unit(benchmark::kMillisecond);

}  // namespace

