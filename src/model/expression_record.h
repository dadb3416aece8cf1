// The compiled-formula record (TExpression) that economic functions and model cells embed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

// Room of the reference tables: entries 1 to 100 are used, entry 0 never.
inline constexpr int kMaxExpressionReferences = 100;

struct TExpression {
  std::string source;    // the formula as written (up to 255 characters); project file key "expression"
  std::string compiled;  // after the check: numbers, operator codes, function words and "$" placeholders
  std::array<std::int32_t, kMaxExpressionReferences + 1> references{};       // variable number per "$"
  std::array<std::int32_t, kMaxExpressionReferences + 1> referenceOrders{};  // that variable's Order
  std::int32_t referenceCount = 0;                                           // number of "$" placeholders
  bool valid = false;  // the last check found every name
};

}  // namespace velmora
