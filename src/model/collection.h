// A 1-based collection with a fixed capacity whose storage grows with use.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/errors.h"

namespace velmora {

// Elements are numbered 1..size(); the capacity is a limit checked on every insert,
// never an up-front allocation. Elements live behind pointers so their addresses stay put.
template <class T>
class Collection {
 public:
  Collection(std::string name, int capacity) : name_(std::move(name)), capacity_(capacity) {}

  int size() const { return static_cast<int>(items_.size()); }
  int capacity() const { return capacity_; }
  bool empty() const { return items_.empty(); }
  bool full() const { return size() >= capacity_; }
  bool valid(int n) const { return n >= 1 && n <= size(); }

  T& operator[](int n) { return *items_.at(Index(n)); }
  const T& operator[](int n) const { return *items_.at(Index(n)); }
  T* find(int n) { return valid(n) ? items_[n - 1].get() : nullptr; }
  const T* find(int n) const { return valid(n) ? items_[n - 1].get() : nullptr; }

  // Inserts at position pos (1..size()+1); refused with CapacityError when full.
  T& Insert(int pos, std::unique_ptr<T> item) {
    if (full()) throw CapacityError(name_, capacity_);
    if (pos < 1 || pos > size() + 1)
      throw std::out_of_range(name_ + ": position " + std::to_string(pos) + " is outside 1.." +
                              std::to_string(size() + 1));
    return **items_.insert(items_.begin() + (pos - 1), std::move(item));
  }
  T& Append(std::unique_ptr<T> item) { return Insert(size() + 1, std::move(item)); }

  // Removes element n and closes the gap.
  void Remove(int n) { items_.erase(items_.begin() + Index(n)); }
  void Clear() { items_.clear(); }
  // Drops every element after the first n.
  void Truncate(int n) {
    if (n >= 0 && n < size()) items_.resize(n);
  }

  auto begin() { return Deref<typename Items::iterator>{items_.begin()}; }
  auto end() { return Deref<typename Items::iterator>{items_.end()}; }
  auto begin() const { return Deref<typename Items::const_iterator>{items_.begin()}; }
  auto end() const { return Deref<typename Items::const_iterator>{items_.end()}; }

 private:
  using Items = std::vector<std::unique_ptr<T>>;

  template <class It>
  struct Deref {
    It it;
    auto& operator*() const { return **it; }
    Deref& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Deref& o) const { return it != o.it; }
    bool operator==(const Deref& o) const { return it == o.it; }
  };

  std::size_t Index(int n) const {
    if (!valid(n))
      throw std::out_of_range(name_ + ": element " + std::to_string(n) + " does not exist (count " +
                              std::to_string(size()) + ")");
    return static_cast<std::size_t>(n - 1);
  }

  std::string name_;
  int capacity_;
  Items items_;
};

}  // namespace velmora
