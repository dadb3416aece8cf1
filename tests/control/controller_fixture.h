// A processor built in a few lines for the controller tests: variables, functions and models.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/lab_ports.h"
#include "control/variable_calculation.h"
#include "model/processor_builder.h"
#include "model/processor_record.h"

namespace velmora::testing_support {

struct TestProcessor {
  TProcessor proc;

  // A new Active variable of the role with every value field at `value`; returns its number.
  int Var(uint8_t role, double value = 0, const std::string& name = "") {
    const int n = CreateVariable(proc);
    TVar& v = proc.var(n);
    if (!name.empty()) v.name = name;
    v.role = role;
    v.ProcValue = v.CalcValue = v.CorrValue = v.SSvalue = v.InitValue = value;
    v.OldValue = v.OldCalcValue = v.OldCorrValue = value;
    return n;
  }
  TVar& operator[](int n) { return proc.var(n); }

  // A model of the given row and column variables, attached to set order 1.
  // Its rows and columns name their variables by Order, as a project file does.
  TTuning& Model(const std::vector<int>& rows, const std::vector<int>& cols) {
    TTuning& m = BuildModel(proc, rows, cols, ModelRefs::Orders);
    m.AssociatedVSOrder = 1;
    return m;
  }

  // Cell [r][c] as k * num/denum with dead time `delay`, linked with flag `ctrl`.
  void Cell(TTuning& m, int r, int c, double k, const std::string& denum, double delay = 0, uint8_t ctrl = 1,
            const std::string& num = "1") {
    TTransferFunction& cell = LinkCell(m, r, c, ctrl, kCellTransfer);
    cell.k = k;
    cell.num = num;
    cell.denum = denum;
    cell.timeDelay = delay;
    cell.inputOrder = m.HVOrder[static_cast<std::size_t>(r - 1)];
    cell.OutputOrder = m.VVOrder[static_cast<std::size_t>(c - 1)];
  }

  // A linear function of the terms (variable, coefficient) with constant c into `output`.
  TEF& LinearEF(const std::vector<std::pair<int, double>>& terms, double c, int output) {
    TEF& ef = AddEF(proc, proc.EFN() + 1);
    ResizeTerms(ef, static_cast<int>(terms.size()));
    for (std::size_t i = 0; i < terms.size(); ++i) {
      ef.PVID[i] = terms[i].first;
      ef.PVorder[i] = proc.var(terms[i].first).Order;
      ef.K[i] = terms[i].second;
    }
    ef.c = c;
    ef.outputID = output;
    ef.OutputOrder = output > 0 ? proc.var(output).Order : 0;
    ef.ActMode = kModeActive;
    return ef;
  }
};

// An archive that knows the values given to it, keyed by date + " " + time and column.
class FakeLabArchive final : public LabArchive {
 public:
  std::map<std::pair<std::string, std::string>, double> values;
  std::vector<std::string> asked;  // "date|time|column" of every question

  std::optional<double> ValueAt(const TProcessor&, std::string_view date, std::string_view time,
                                std::string_view column) override {
    asked.push_back(std::string(date) + "|" + std::string(time) + "|" + std::string(column));
    const auto it = values.find({std::string(date) + " " + std::string(time), std::string(column)});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace velmora::testing_support
