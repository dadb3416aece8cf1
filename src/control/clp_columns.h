// A program's sparse columns in the packed column-major form Clp loads: each column's start, then
// the row indices and values of all columns one after the other.
#pragma once

#include <coin/CoinTypes.hpp>
#include <utility>
#include <vector>

namespace velmora {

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
