// A station's records at full size for the console benchmarks: 20 applications of 20 processors,
// processor 1 of application 1 holding one set of 100 variables.
#pragma once

#include <string>

#include "model/application_record.h"
#include "model/coded_values.h"
#include "model/processor_record.h"
#include "model/varset_record.h"

namespace velmora::bench {

// 20 applications of 20 processors; processor 1 of application 1 holds one set of 100 variables:
// 20 MVs, 40 CVs, 10 DVs and 30 POVs, with texts of typical length.
struct FullStation {
  FullStation() {
    for (int a = 1; a <= kMaxApplications; ++a) {
      CreateApplication(ctx);
      TApp& app = ctx.apps[a];
      app.comment = "Установка первичной переработки нефти, блок " + std::to_string(a);
      app.ActMode = static_cast<uint8_t>(a % 3);
      for (int p = 1; p <= kMaxProcessors; ++p) {
        TProcessor& proc = AddProcessor(app, p);
        proc.name = "Колонна К-" + std::to_string(p);
        proc.comment = "Регулятор ректификационной колонны";
        proc.ActMode = static_cast<uint8_t>(p % 3);
        proc.KPIPr = 12.5 * p;
      }
    }
    proc = &ctx.apps[1].proc(1);
    TVarSet& set = AddVarSet(*proc, 1);
    for (int i = 1; i <= kMaxVariables; ++i) {
      const int n = AddVariable(*proc);
      TVar& v = proc->var(n);
      v.role = i <= 20 ? kMV : i <= 60 ? kCV : i <= 70 ? kDV : kPOV;
      v.name = "FIC-" + std::to_string(1000 + i);
      v.comment = "Расход орошения в верхнюю часть колонны";
      v.unitstr = "м3/ч";
      v.ProcValue = 123.456789 * i;
      v.CalcValue = 98.7654321 * i;
      v.SSvalue = -0.0123 * i;
      v.ControlMin = 10;
      v.ControlMax = 250.5;
      v.SV = 125.25;
      v.varStatus = static_cast<uint8_t>(i % 3 == 0 ? kVarStatusNoCV : kVarStatusOk);
      v.OptimizationDirect = static_cast<uint8_t>(i % 2 ? kOptLim : kOptSV);
      v.ActMode = static_cast<uint8_t>(i % 3);
      AddMember(set, n, v.Order, i % 4 == 0);
    }
    InitProcessorRecords(*proc);
  }

  TContext ctx;
  TProcessor* proc = nullptr;
};

inline const FullStation& FullSize() {
  static const FullStation station;
  return station;
}

}  // namespace velmora::bench
