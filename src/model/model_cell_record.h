// The model cell record (TTransferFunction): one input-output relation with its filter and dead time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/expression_record.h"

namespace velmora {

// Cell kinds (`typ`); 4 is unused and behaves like 0.
inline constexpr std::int32_t kCellNoLink = 0;
inline constexpr std::int32_t kCellLinear = 1;
inline constexpr std::int32_t kCellTransfer = 2;
inline constexpr std::int32_t kCellEquality = 3;
inline constexpr std::int32_t kCellAlgebraic = 5;

// Capacity of a dead-time line.
inline constexpr int kMaxDeadTimeSlots = 1000;

// Dead-time ring: the slots in use, the read/write position (from 1), the decimation and its
// counter. The storage holds only the slots in use.
struct TDeadTime {
  double tau = 0;
  std::int32_t slots = 0;
  std::int32_t position = 0;
  std::int32_t decimation = 0;
  std::int32_t counter = 0;
  std::vector<double> line;
};

struct TTransferFunction {
  std::int32_t inputID = 0;   // input variable number, rebuilt from inputOrder at every set-up
  std::int32_t outputID = 0;  // output variable number, rebuilt from OutputOrder
  std::int32_t inputOrder = 0;
  std::int32_t OutputOrder = 0;
  double dispersion = 0;   // stored and saved only
  double freq = 0;         // stored and saved only
  double output = 0;       // current output y
  TExpression expression;  // kind 5, and kind 2 with KFunction
  // Discrete filter: last two inputs and outputs, coefficients, steady-state gain.
  double u1 = 0;
  double y1 = 0;
  double u2 = 0;
  double y2 = 0;
  double c0 = 0;
  double c1 = 0;
  double c2 = 0;
  double d1 = 0;
  double d2 = 0;
  double G = 0;
  TDeadTime deadTime;
  std::string num;      // numerator coefficients, highest power of s first
  std::string denum;    // denominator coefficients
  std::string initial;  // past outputs of kind 2, older first
  double timeDelay = 0;
  double k = 0;
  double c = 0;
  double a0 = 1;
  double a1 = 0;
  double a2 = 0;
  bool KFunction = false;  // kind 2: the filter's input is the expression's value
  std::int32_t typ = kCellNoLink;
};

}  // namespace velmora
