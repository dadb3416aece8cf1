// Economic function (or inferential measurement) record of a processor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/element_id.h"
#include "model/expression_record.h"

namespace velmora {

struct TProcessor;

inline constexpr int kMaxEFTerms = 100;

// Kinds of economic function.
enum : uint8_t { kEFLinear = 1, kEFExpression = 2 };

struct TEF {
  std::string name = "Косв";
  std::string comment = "Косвенное измерение";
  uint8_t ActMode = 1;  // Inactive
  uint8_t ReqMode = 1;
  uint8_t status = 0;
  TProcessor* processor = nullptr;
  // Terms 1..PVNum(): variable number, Order, coefficient and optimiser flag.
  std::vector<int32_t> PVID;
  std::vector<int32_t> PVorder;
  std::vector<double> K;
  std::vector<uint8_t> Ctrl;
  uint8_t OptimizationDirect = 0;
  bool DirectionInUse = false;  // set from the console, not saved
  double c = 0;
  int32_t outputID = 0;
  int32_t OutputOrder = 0;
  double output = 0;
  uint8_t typ = kEFLinear;
  TExpression expression;
  ElementId id;  // run-time identity, not saved

  int PVNum() const { return static_cast<int>(PVID.size()); }
};

// Sets the number of terms (0..100); new terms have coefficient 1 and flag 0.
void ResizeTerms(TEF& ef, int count);

}  // namespace velmora
