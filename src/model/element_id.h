// The identity of a record (application, processor, set, function, variable) while the program runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora {

// A number no other record of this run has had: taken when the record is made, never reused, and
// not saved. A copy is a new record and gets a new number; assigning one record's fields to another
// keeps the target's number. Run-time state kept beside the records (status counters, what the
// headless activation has asked) is keyed by it, so it follows the element when numbers shift, and a
// record made at a freed address starts with nothing. Maps key on value(): a copied ElementId is a
// new identity.
class ElementId {
 public:
  ElementId() : value_(Next()) {}
  ElementId(const ElementId&) : value_(Next()) {}
  ElementId& operator=(const ElementId&) { return *this; }

  uint64_t value() const { return value_; }

 private:
  static uint64_t Next() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
  }
  uint64_t value_;
};

}  // namespace velmora
