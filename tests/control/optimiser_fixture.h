// A processor put together by hand for the optimiser's tests: variables, linear model cells, a log.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "control/optimiser.h"
#include "model/coded_values.h"
#include "model/processor_builder.h"

namespace velmora::testing_support {

// A processor put together by hand: variables, models with linear cells, economic functions.
// The model's references and steady-state gains are filled as its configuration would leave them.
struct OptimiserPlant {
  TProcessor proc;
  TContext ctx;
  StringOptLog log;

  explicit OptimiserPlant(uint8_t control_mode = 1) { proc.ControlMode = control_mode; }

  int Var(const char* name, uint8_t role, double calc, double cmin = -1000, double cmax = 1000) {
    const int n = AddVariable(proc);
    TVar& v = proc.var(n);
    v.name = name;
    v.role = role;
    v.CalcValue = calc;
    v.ControlMin = cmin;
    v.ControlMax = cmax;
    return n;
  }
  TVar& operator[](int n) { return proc.var(n); }

  TTuning& Model(const std::vector<int>& rows, const std::vector<int>& cols) {
    TTuning& m = BuildModel(proc, rows, cols, ModelRefs::Numbers);
    m.AssociatedVSOrder = 1;
    return m;
  }
  static void Link(TTuning& m, int row, int col, double gain, double offset = 0, uint8_t flag = 1) {
    TTransferFunction& cell = LinkCell(m, row, col, flag, kCellLinear);
    cell.k = gain;
    cell.c = offset;
    m.Kmodel.at(row, col) = gain;
  }

  void Run(double cur_time = 12) { Optimise(ctx, proc, cur_time, log); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    std::string line;
    for (char ch : log.Text()) {
      if (ch == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += ch;
      }
    }
    return out;
  }
  bool Logged(const std::string& line) const {
    const auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

}  // namespace velmora::testing_support
