// A linear program filled column by column, and its sparse columns in the packed column-major form
// Clp loads: each column's start, then the row indices and values of all columns one after the other.
#pragma once

#include <coin/CoinTypes.hpp>
#include <utility>
#include <vector>

namespace velmora {

// A program in Clp's column form: each column's entries (row, value), bounds and cost; the rows'
// bounds.
struct ClpProgram {
  std::vector<std::vector<std::pair<int, double>>> columns;
  std::vector<double> colLower, colUpper, cost;
  std::vector<double> rowLower, rowUpper;

  int Column(double lower, double upper, double c = 0) {
    columns.emplace_back();
    colLower.push_back(lower);
    colUpper.push_back(upper);
    cost.push_back(c);
    return static_cast<int>(columns.size()) - 1;
  }
  int Row(double lower, double upper) {
    rowLower.push_back(lower);
    rowUpper.push_back(upper);
    return static_cast<int>(rowLower.size()) - 1;
  }
  void Set(int col, int row, double value) {
    columns[static_cast<std::size_t>(col)].emplace_back(row, value);
  }
};

struct PackedColumns {
  std::vector<CoinBigIndex> start;  // one more than the columns: the last is the end
  std::vector<int> index;
  std::vector<double> value;
};

inline PackedColumns PackColumns(const std::vector<std::vector<std::pair<int, double>>>& columns) {
  PackedColumns packed;
  packed.start.reserve(columns.size() + 1);
  for (const auto& column : columns) {
    packed.start.push_back(static_cast<CoinBigIndex>(packed.index.size()));
    for (const auto& [row, v] : column) {
      packed.index.push_back(row);
      packed.value.push_back(v);
    }
  }
  packed.start.push_back(static_cast<CoinBigIndex>(packed.index.size()));
  return packed;
}

}  // namespace velmora
