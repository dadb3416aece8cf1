// Table import: reading a sheet of 10 000 rows x 100 columns of numbers from .xlsx, .xls and .txt
// (goal: under 1 s each for .xlsx and .xls). The files are made here: .xlsx with libxlsxwriter,
// .xls with python3-xlwt, .txt directly; they are kept in the temporary folder between runs.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/table_load.h"

namespace velmora {
namespace {

// This gives 1 000 000 cells per file, reported as the "cells" counter.
constexpr int kRows = 10000;
constexpr int kCols = 100;

// A plant-like value with three decimals.
double Value(int r, int c) {
  // For example, r=0, c=1 gives 1000 + 37 + sin(1)*250 = 1247.3677, stored as 1247.368. The .xls
  // script computes the same formula.
  return std::round((1000.0 + 37.0 * c + std::sin(r * 0.01 + c) * 250.0) * 1000.0) / 1000.0;
}

std::filesystem::path Folder() {
  const auto dir = std::filesystem::temp_directory_path() / "velmora_import_bench";
  // The folder is made if absent and kept, so files made by earlier runs are reused.
  std::filesystem::create_directories(dir);
  return dir;
}

std::filesystem::path XlsxFile() {
  const auto file = Folder() / "numbers.xlsx";
  if (std::filesystem::exists(file)) return file;
  // The workbook is written under a temporary name and renamed only after a successful close. An
  // interrupted write therefore never leaves a numbers.xlsx that the exists check would accept.
  const auto part = Folder() / "numbers.part.xlsx";
  lxw_workbook_options options = {};
  // constant_memory mode writes rows as they come, so cells must go in row order, which the
  // row-major loops keep.
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(part.c_str(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) worksheet_write_number(sheet, r, c, Value(r, c), nullptr);
  // On failure the empty path makes ReadTable skip the run; the partial file is left behind.
  if (workbook_close(book) != LXW_NO_ERROR) return {};
  std::filesystem::rename(part, file);
  return file;
}

std::filesystem::path XlsFile() {
  const auto file = Folder() / "numbers.xls";
  if (std::filesystem::exists(file)) return file;
  const auto script = Folder() / "make_numbers.py";
  // The script is rewritten whenever numbers.xls is missing. Every 1000 rows it flushes row data.
  std::ofstream(script)
      << "import math, sys, xlwt\n"
         "book = xlwt.Workbook()\n"
         "sheet = book.add_sheet('numbers')\n"
         "for r in range("
      << kRows
      << "):\n"
         "    row = sheet.row(r)\n"
         "    for c in range("
      << kCols
      << "):\n"
         "        row.set_cell_number(c, round(1000.0 + 37.0 * c + math.sin(r * 0.01 + c) * 250.0, 3))\n"
         "    if r % 1000 == 999: sheet.flush_row_data()\n"
         "book.save(sys.argv[1])\n";
  const auto part = Folder() / "numbers.part.xls";
  // Paths are single-quoted so spaces survive the shell. A nonzero exit, for example when python3
  // or xlwt is absent, yields an empty path and a skipped run.
  const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + part.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::filesystem::rename(part, file);
  return file;
}

std::filesystem::path TxtFile() {
  const auto file = Folder() / "numbers.txt";
  if (std::filesystem::exists(file)) return file;
  std::ofstream out(file);
  for (int r = 0; r < kRows; ++r) {
    // Values are separated by single spaces and use the stream's default six significant digits,
    // so 1247.368 is written as 1247.37.
    for (int c = 0; c < kCols; ++c) out << (c ? " " : "") << Value(r, c);
    out << '\n';
  }
  return file;
}

void ReadTable(benchmark::State& state, const std::filesystem::path& file) {
  if (file.empty()) {
    state.SkipWithError("the table file could not be made");
    return;
  }
  for (auto _ : state) {
    // A fresh ReadControl is made for every read.
    ReadControl control;
    const TableData t = ReadTableFile(file, control);
    // The size is checked on every iteration, so any read with the wrong dimensions marks the run
    // as failed.
    if (t.rows != kRows || t.cols != kCols) state.SkipWithError("the table has the wrong size");
    benchmark::DoNotOptimize(t.cells.data());
  }
  state.counters["cells"] = kRows * kCols;
}

void BM_ReadXlsx10000x100(benchmark::State& state) { ReadTable(state, XlsxFile()); }
void BM_ReadXls10000x100(benchmark::State& state) { ReadTable(state, XlsFile()); }
void BM_ReadTxt10000x100(benchmark::State& state) { ReadTable(state, TxtFile()); }

// Three whole-file reads per format, reported in milliseconds.
BENCHMARK(BM_ReadXlsx10000x100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadXls10000x100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTxt10000x100)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora
