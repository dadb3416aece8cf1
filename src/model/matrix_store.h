// A 1-based rows x columns table sized to the rows and columns in use.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {

template <class T>
class MatrixStore {
 public:
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Resizes to rows x cols, keeping the entries that stay inside; new entries are T{}.
  void Resize(int rows, int cols) {
    std::vector<T> next(static_cast<std::size_t>(rows) * cols);
    for (int r = 1; r <= rows && r <= rows_; ++r)
      for (int c = 1; c <= cols && c <= cols_; ++c) next[Offset(r, c, cols)] = std::move(at(r, c));
    data_ = std::move(next);
    rows_ = rows;
    cols_ = cols;
  }

  T& at(int r, int c) { return data_[Checked(r, c)]; }
  const T& at(int r, int c) const { return data_[Checked(r, c)]; }

 private:
  static std::size_t Offset(int r, int c, int cols) {
    return static_cast<std::size_t>(r - 1) * cols + (c - 1);
  }
  std::size_t Checked(int r, int c) const {
    if (r < 1 || r > rows_ || c < 1 || c > cols_)
      throw std::out_of_range("cell [" + std::to_string(r) + "][" + std::to_string(c) + "] is outside " +
                              std::to_string(rows_) + " x " + std::to_string(cols_));
    return Offset(r, c, cols_);
  }

  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> data_;
};

}  // namespace velmora
