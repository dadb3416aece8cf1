// A table read from a file: its size, the text of every cell, the reading limits and errors.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

// The cells of a table, rows and columns numbered from 1; cells beyond a row's end are empty.
struct TableData {
  int rows = 0;
  int cols = 0;
  std::vector<std::string> cells;  // rows * cols texts, row after row

  const std::string& Cell(int row, int col) const;
  std::string& Cell(int row, int col);
  // Sets the size, every cell empty.
  void Resize(int new_rows, int new_cols);
};

// Bounds on what a file may make the reader hold. A table past them is refused with a message
// naming the bound, so a crafted or runaway file costs bounded time and memory.
struct TableLimits {
  std::uint64_t maxUncompressedBytes = 256ull << 20;  // what a spreadsheet unpacks to, all parts
  std::uint64_t maxCells = 4'000'000;                 // rows x columns of the table
  std::uint64_t maxFileBytes = 512ull << 20;          // the file itself
};

// Longest cell text kept, in characters (the longest text a record holds); text tokens keep 30.
inline constexpr std::size_t kCellTextLimit = 255;
inline constexpr std::size_t kTokenLimit = 30;

// A file that cannot be read as a table; what() names the file and the reason.
class TableReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The reading was stopped by the person ("Прервать").
class TableReadCancelled : public std::runtime_error {
 public:
  TableReadCancelled() : std::runtime_error("the reading was stopped") {}
};

// How a reader reports its progress and learns it should stop. `progress` gets a percentage
// (0..100) whenever it changes; `stop`, when set, is polled and ends the reading with
// TableReadCancelled once it is true.
struct ReadControl {
  TableLimits limits;
  std::function<void(int percent)> progress;
  const std::atomic<bool>* stop = nullptr;

  // Reports `done` of `total` (a change of percentage only) and throws when stopped.
  void Step(std::uint64_t done, std::uint64_t total);
  void CheckStop() const;
  int lastPercent = -1;
};

// Throws TableReadError when rows x cols passes the cell bound.
void CheckCellCount(const std::string& file, std::uint64_t rows, std::uint64_t cols,
                    const TableLimits& limits);

}  // namespace velmora
