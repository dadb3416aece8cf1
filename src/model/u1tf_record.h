// Transfer-function cell record: one input-output relation of a controller model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/u1expr_record.h"

namespace velmora {

struct TProcessor;

// Cell kinds.
enum : int32_t { kCellNone = 0, kCellLinear = 1, kCellTransfer = 2, kCellEquality = 3, kCellAlgebraic = 5 };

inline constexpr int kMaxDeadTimeSlots = 1000;

// Dead-time line: a ring whose storage holds only the slots in use.
struct DeadTimeLine {
  double tau = 0;
  int32_t slots = 0;
  int32_t position = 1;
  int32_t decimation = 1;
  int32_t counter = 1;
  std::vector<double> ring;  // slots entries
};

struct TTransferFunction {
  int32_t inputID = 0;
  int32_t outputID = 0;
  int32_t inputOrder = 0;
  int32_t OutputOrder = 0;
  double dispersion = 0;
  double freq = 0;
  double output = 0;
  TExpression expression;
  // Filter state: last two inputs and outputs, coefficients, steady-state gain.
  double u1 = 0, y1 = 0, u2 = 0, y2 = 0;
  double c0 = 0, c1 = 0, c2 = 0, d1 = 0, d2 = 0, G = 0;
  DeadTimeLine deadTime;
  std::string num;
  std::string denum;
  std::string initial;
  double timeDelay = 0;
  double k = 0;
  double c = 0;
  double a0 = 1, a1 = 0, a2 = 0;
  bool KFunction = false;
  int32_t typ = kCellNone;
  TProcessor* processor = nullptr;
};

}  // namespace velmora
