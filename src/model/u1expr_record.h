// Compiled formula record: source text, compiled text and the table of variable references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

inline constexpr int kMaxExpressionRefs = 100;

struct TExpression {
  std::string source;    // the formula as written; up to 255 characters
  std::string compiled;  // numbers, operators, function words and "$" placeholders, upper-cased
  std::vector<int32_t> refs;       // variable number of the k-th "$" (refs[k-1]); 0 = not found
  std::vector<int32_t> refOrders;  // that variable's Order
  bool valid = false;

  int refCount() const { return static_cast<int>(refs.size()); }
};

}  // namespace velmora
