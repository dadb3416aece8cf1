// Error types raised by the records and their text forms.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// A strict integer text that does not convert; callers add the key, file and line.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text)
      : std::runtime_error("'" + text + "' is not a valid integer value"), text_(text) {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Adding an element past a collection's capacity.
class CapacityError : public std::runtime_error {
 public:
  CapacityError(const std::string& collection, int limit)
      : std::runtime_error("cannot add to " + collection + ": the limit is " + std::to_string(limit)),
        collection_(collection),
        limit_(limit) {}
  const std::string& collection() const { return collection_; }
  int limit() const { return limit_; }

 private:
  std::string collection_;
  int limit_;
};

}  // namespace velmora
