// Controller model: configuration, lead-lag MV filters, regulator links, the cycle step and the reset.
#include "control/controller_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "control/finite_result.h"
#include "control/model_cell.h"
#include "model/number_text.h"
#include "model/processor_vars.h"

namespace velmora {
namespace {

// A gain above this marks an integrating cell.
constexpr double kIntegratingTest = 2e9;

bool Active(const TVar* v) { return v && v->ActMode != kModeInactive; }

TVar* RowVariable(const TTuning& m, TProcessor& proc, int row) { return proc.vars.find(RowVar(m, row)); }
TVar* ColVariable(const TTuning& m, TProcessor& proc, int col) { return proc.vars.find(ColVar(m, col)); }

// s plus, over the rows linked to column col (flag not 0) whose variable exists and counts,
// term(cell, variable), in row order.
template <class Counts, class Term>
double SumLinkedRows(TTuning& m, TProcessor& proc, int col, double s, Counts counts, Term term) {
  for (int r = 1; r <= ModelRows(m); ++r) {
    const TVar* i = RowVariable(m, proc, r);
    if (m.Ctrl.at(r, col) == 0 || !counts(i)) continue;
    s += term(m.cells.at(r, col), *i);
  }
  return s;
}

// The Order is authoritative; a number without an Order takes its variable's Order.
void Reconcile(const TProcessor& proc, int32_t& number, int32_t& order) {
  if (order != 0) {
    number = VarNumberByOrder(proc, order);
  } else if (number != 0) {
    order = VarOrderByNumber(proc, number);
    if (order == 0) number = 0;
  }
}

// A coefficient with 4 significant digits in a form the cell's number reader reads back: the
// general form when it is plain, fixed notation when the general form would carry an exponent.
std::string CoefficientText(double v) {
  std::string text = RealToText(v);
  if (text.find_first_of("EeNI") == std::string::npos) return text;
  const double rounded = std::strtod(fmt::format("{:.3e}", v).c_str(), nullptr);
  if (rounded == 0) return "0";
  const int decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(std::fabs(rounded)))), 0, 30);
  text = fmt::format("{:.{}f}", rounded, decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  for (char& ch : text)
    if (ch == '.') ch = DefaultFormat().DecimalSeparator;
  return text;
}

// Puts a unit filter of the MV path at rest at output x (input x/G), so it starts where the MV is.
void Settle(TTransferFunction& f, double x) {
  if (f.typ != kCellTransfer || f.KFunction || !(std::fabs(f.G) >= 1e-8) || f.G > kIntegratingTest) return;
  const double y = x - f.c;
  const double u = y / f.G;
  if (!std::isfinite(y) || !std::isfinite(u)) return;
  f.u1 = f.u2 = u;
  f.y1 = f.y2 = y;
  std::fill(f.deadTime.line.begin(), f.deadTime.line.end(), y);
  f.output = x;
}

struct Problems {
  std::string text;
  void Add(const std::string& where, const std::exception& e) {
    if (!text.empty()) text += "; ";
    text += where + ": " + e.what();
  }
};

void SetUp(TTransferFunction& cell, bool initialising, double T, VarLookup& vars, const std::string& where,
           Problems& problems, bool* failed = nullptr) {
  try {
    SetUpCell(cell, initialising, T, vars);
  } catch (const CellSetUpError& e) {
    problems.Add(where, e);
    if (failed) *failed = true;
  }
}

// MV filter 2 of a row: the lead-lag (d s + 1)/(g s + 1) from the row's last kind-2 cell. A row
// without one keeps its filter's texts; the filter is set up either way, so it never stays with
// the zero coefficients of a new cell (which would drive the MV to 0 with the corrector on).
void LeadLag(TTuning& m, int row, const std::vector<char>& failed, bool initialising, double T,
             VarLookup& vars, Problems& problems) {
  TTransferFunction& f = m.MVFilter2[static_cast<std::size_t>(row - 1)];
  const std::string where = fmt::format("MV filter 2 of row {}", row);
  int source = 0;
  for (int c = 1; c <= m.VVN(); ++c)
    if (m.cells.at(row, c).typ == kCellTransfer && !failed[static_cast<std::size_t>(c - 1)]) source = c;
  if (source > 0) {
    const TTransferFunction& cell = m.cells.at(row, source);
    const double d = (std::sqrt(std::max(cell.a1 * cell.a1 - 4 * cell.a2 * cell.a0, 0.0)) + 3 * cell.a1) / 4;
    const double kk = m.KK[static_cast<std::size_t>(source - 1)];
    const double g = kk >= 0 ? d + d * (0.4 * kk) : d + kk * (0.1 * d - 0.05);
    if (std::isfinite(d) && std::isfinite(g)) {
      f.num = CoefficientText(d) + " 1";
      f.denum = CoefficientText(g) + " 1";
    } else {
      problems.Add(where, std::runtime_error("the lead-lag time constants are not finite"));
    }
  }
  SetUp(f, initialising, T, vars, where, problems);
}

void BuildRegulators(TTuning& m, TProcessor& proc, double T) {
  m.regulators.clear();
  const auto add = [&](const TVar& in, int32_t in_id, const TVar& out, int32_t out_id, double k,
                       uint8_t typ) {
    if (static_cast<int>(m.regulators.size()) >= kMaxRegulatorLinks) return;
    m.regulators.push_back(TRegulatorLink{out_id, in_id, in.Order, out.Order, k, typ});
  };
  for (int r = 1; r <= m.HVN(); ++r) {
    const TVar* in = RowVariable(m, proc, r);
    if (!Active(in)) continue;
    for (int c = 1; c <= m.VVN(); ++c) {
      const TVar* out = ColVariable(m, proc, c);
      if (m.Ctrl.at(r, c) != 1 || !Active(out)) continue;
      const double k0 = static_cast<std::size_t>(c) <= m.K0.size() ? m.K0[c - 1] : 0;
      if (out->OptimizationDirect == kOptSV && m.IRegulatorOn && std::fabs(k0) >= 1e-8) {
        double range = out->LimitMax - out->LimitMin;
        if (std::fabs(range) < 1e-8) range = 1;
        add(*in, m.HVID[r - 1], *out, m.VVID[c - 1], k0 * (in->LimitMax - in->LimitMin) / range / T, 1);
      }
      if (m.Kmodel.at(r, c) > kIntegratingTest)
        add(*in, m.HVID[r - 1], *out, m.VVID[c - 1], std::fabs(k0) < 1e-8 ? 1 : k0 / T, 2);
    }
  }
}

}  // namespace

void ConfigureModel(TTuning& m, TProcessor& proc, bool initialising, double T) {
  if (m.AssociatedVSOrder == 0 || m.HVN() == 0 || m.VVN() == 0) return;
  // Per-row and per-column tables follow the matrix size.
  const std::size_t rows = static_cast<std::size_t>(m.HVN()), cols = static_cast<std::size_t>(m.VVN());
  if (m.HVID.size() != rows || m.HVOrder.size() != rows || m.T.size() != rows || m.MVFilter1.size() != rows ||
      m.MVFilter2.size() != rows || m.VVID.size() != cols || m.VVOrder.size() != cols ||
      m.K0.size() != cols || m.KK.size() != cols || m.Ctrl.rows() != m.HVN() || m.Ctrl.cols() != m.VVN() ||
      m.Kmodel.rows() != m.HVN() || m.Kmodel.cols() != m.VVN())
    ResizeModel(m, m.HVN(), m.VVN());
  // From here the tables agree: HVN and VVN are the model's geometry.
  for (int r = 1; r <= m.HVN(); ++r) Reconcile(proc, m.HVID[r - 1], m.HVOrder[r - 1]);
  for (int c = 1; c <= m.VVN(); ++c) Reconcile(proc, m.VVID[c - 1], m.VVOrder[c - 1]);

  ProcessorVars vars(proc);
  Problems problems;
  std::vector<char> failed(static_cast<std::size_t>(m.VVN()));
  for (int r = 1; r <= m.HVN(); ++r) {
    TVar* row_var = RowVariable(m, proc, r);
    TTransferFunction& f1 = m.MVFilter1[static_cast<std::size_t>(r - 1)];
    SetUp(f1, initialising, T, vars, fmt::format("MV filter 1 of row {}", r), problems);
    std::fill(failed.begin(), failed.end(), 0);
    for (int c = 1; c <= m.VVN(); ++c) {
      bool bad = false;
      SetUp(m.cells.at(r, c), initialising, T, vars, fmt::format("cell [{}][{}]", r, c), problems, &bad);
      failed[static_cast<std::size_t>(c - 1)] = bad;
    }
    LeadLag(m, r, failed, initialising, T, vars, problems);
    if (initialising && row_var) {
      if (f1.inputID == 0) Settle(f1, row_var->CalcValue);
      TTransferFunction& f2 = m.MVFilter2[static_cast<std::size_t>(r - 1)];
      if (f2.inputID == 0) Settle(f2, row_var->CalcValue);
    }
  }

  m.MVI.clear();
  m.DVI.clear();
  for (int r = 1; r <= m.HVN(); ++r) {
    const TVar* in = RowVariable(m, proc, r);
    bool control = false;
    for (int c = 1; c <= m.VVN(); ++c) {
      double gain = 0;
      if (m.Ctrl.at(r, c) != 0 && Active(in) && Active(ColVariable(m, proc, c))) {
        gain = CellGain(m.cells.at(r, c), vars);
        if (!std::isfinite(gain)) {
          problems.Add(fmt::format("cell [{}][{}]", r, c), std::runtime_error("its gain is not finite"));
          gain = 0;
        }
      }
      m.Kmodel.at(r, c) = gain;
      control = control || m.Ctrl.at(r, c) == 1;
    }
    (control ? m.MVI : m.DVI).push_back(r);
  }
  m.CVI.clear();
  for (int c = 1; c <= m.VVN(); ++c) {
    const TVar* out = ColVariable(m, proc, c);
    if (out && out->role == kCV) m.CVI.push_back(c);
  }
  BuildRegulators(m, proc, T);

  if (!problems.text.empty()) throw ModelSetUpError("model " + m.name + ": " + problems.text);
}

namespace {

// The phases of StepModel, in their order.

// ControlMode 3: each MV takes the first move of the processor's plan, once (the processor's last
// model marks it applied, so an MV several models move takes it from each); without a fresh plan it
// holds the value last applied. Its filters are put at rest there, so that a fall-back to the steady
// state starts from where the MV stands.
void ApplyMovePlan(TTuning& m, TProcessor& proc, Refusals& refused) {
  TMovePlan& plan = proc.plan;
  const bool fresh = plan.state == PlanState::Apply && plan.pending;
  for (const int32_t row : m.MVI) {
    TVar* v = RowVariable(m, proc, row);
    if (!Active(v)) continue;
    double value = v->OldCalcValue;
    if (fresh)
      for (const auto& [var, next] : plan.next)
        if (var == m.HVID[static_cast<std::size_t>(row - 1)]) value = next;
    if (!refused.Store(v->CalcValue, value, v->name, "CalcValue")) continue;
    for (auto* filters : {&m.MVFilter1, &m.MVFilter2})
      if (static_cast<std::size_t>(row) <= filters->size())
        Settle((*filters)[static_cast<std::size_t>(row - 1)], value);
  }
  if (proc.TunN() > 0 && &m == &proc.models[proc.TunN()]) plan.pending = false;
}

// The filters of each MV's own row towards its planned steady state.
void StepMVFilters(TTuning& m, TProcessor& proc, VarLookup& vars, Refusals& refused) {
  if (proc.ControlMode == 3 && proc.plan.state != PlanState::Fallback) return ApplyMovePlan(m, proc, refused);
  for (const int32_t row : m.MVI) {
    TVar* v = RowVariable(m, proc, row);
    if (!Active(v) || static_cast<std::size_t>(row) > m.MVFilter1.size() ||
        static_cast<std::size_t>(row) > m.MVFilter2.size())
      continue;
    const double a = StepCell(m.MVFilter2[static_cast<std::size_t>(row - 1)], v->SSvalue, vars);
    const double b = m.CorrectorOn ? a : v->SSvalue;
    refused.Store(v->CalcValue, StepCell(m.MVFilter1[static_cast<std::size_t>(row - 1)], b, vars), v->name,
                  "CalcValue");
  }
}

// Each regulator link moves its MV by the error of its CV.
void ApplyRegulators(TTuning& m, TProcessor& proc, Refusals& refused) {
  for (const TRegulatorLink& link : m.regulators) {
    TVar* cv = proc.vars.find(link.OutputID);
    TVar* mv = proc.vars.find(link.InputID);
    if (!cv || !mv) continue;
    refused.Store(cv->EV, cv->SV - cv->CorrValue, cv->name, "EV");
    if (link.typ == 2)
      refused.Store(mv->CalcValue, link.k * cv->EV, mv->name, "CalcValue");
    else if (link.typ == 1 && m.IRegulatorOn)
      refused.Store(mv->CalcValue, mv->CalcValue + link.k * cv->EV, mv->name, "CalcValue");
  }
}

// Each MV's move within its move limits and its value within its control range; the result is
// what goes to the plant.
void LimitMVs(TTuning& m, TProcessor& proc, Refusals& refused) {
  for (const int32_t row : m.MVI) {
    TVar* v = RowVariable(m, proc, row);
    if (!v) continue;
    double a = v->CalcValue;
    if (v->MoveControl) {
      double x = a - v->OldCalcValue;
      x = std::min(x, v->MaxMoveUp);
      x = std::max(x, -v->MaxMoveDown);
      a = std::fabs(x) >= v->MinMove ? v->OldCalcValue + x : v->OldCalcValue;
    }
    a = std::min(a, v->ControlMax);
    a = std::max(a, v->ControlMin);
    if (refused.Store(v->CalcValue, a, v->name, "CalcValue")) v->ProcValue = v->CorrValue = a;
  }
}

// Each active CV predicted from the inputs' current values, then corrected by its innovation.
void PredictCVs(TTuning& m, TProcessor& proc, VarLookup& vars, Refusals& refused) {
  for (int c = 1; c <= ModelCols(m); ++c) {
    TVar* o = ColVariable(m, proc, c);
    if (!Active(o)) continue;
    const double s = SumLinkedRows(m, proc, c, 0.0, Active, [&](TTransferFunction& cell, const TVar& i) {
      return StepCell(cell, i.CorrValue, vars);
    });
    if (refused.Store(o->CalcValue, s, o->name, "CalcValue"))
      refused.Store(o->CorrValue, s + o->innovation, o->name, "CorrValue");
  }
}

// Each active CV's steady state from the inputs' plans; a CV held by a regulator link is at its
// setpoint, its MV at 0.
void PredictSteadyStates(TTuning& m, TProcessor& proc, VarLookup& vars, Refusals& refused) {
  for (int c = 1; c <= ModelCols(m); ++c) {
    TVar* o = ColVariable(m, proc, c);
    if (!Active(o)) continue;
    refused.Store(o->SSvalue, ActiveSteadyState(m, proc, c, vars), o->name, "SSvalue");
  }
  for (const TRegulatorLink& link : m.regulators) {
    TVar* cv = proc.vars.find(link.OutputID);
    TVar* mv = proc.vars.find(link.InputID);
    if (!cv || !mv) continue;
    mv->SSvalue = 0;
    cv->SSvalue = cv->SV;
  }
}

// With ControlMode 1, 2 or 3 (the optimising modes), an active CV whose steady state left its
// control range reconfigures the model.
void ReconfigureWhenOutOfRange(TTuning& m, TProcessor& proc, double T) {
  if (proc.ControlMode < 1 || proc.ControlMode > 3) return;
  m.InitNeeded = false;
  for (int c = 1; c <= ModelCols(m); ++c) {
    const TVar* o = ColVariable(m, proc, c);
    if (Active(o) && (o->SSvalue < o->ControlMin || o->SSvalue > o->ControlMax)) m.InitNeeded = true;
  }
  if (m.InitNeeded) ConfigureModel(m, proc, false, T);
}

}  // namespace

double ActiveSteadyState(TTuning& m, TProcessor& proc, int col, VarLookup& vars) {
  const TVar* o = ColVariable(m, proc, col);
  const double s = SumLinkedRows(
      m, proc, col, 0.0, Active,
      [&](const TTransferFunction& cell, const TVar& i) { return CellSteadyOutput(cell, i.SSvalue, vars); });
  return s + (o ? o->innovation : 0.0);
}

double PlannedSteadyState(TTuning& m, TProcessor& proc, int col, VarLookup& vars) {
  const TVar* o = ColVariable(m, proc, col);
  return SumLinkedRows(
      m, proc, col, o ? o->innovation : 0.0, [](const TVar* v) { return v != nullptr; },
      [&](const TTransferFunction& cell, const TVar& i) { return CellSteadyOutput(cell, i.SSvalue, vars); });
}

void StepModel(TTuning& m, TProcessor& proc, double T) {
  if (m.HVN() == 0 || m.VVN() == 0) return;
  ProcessorVars vars(proc);
  Refusals refused;
  StepMVFilters(m, proc, vars, refused);
  ApplyRegulators(m, proc, refused);
  LimitMVs(m, proc, refused);
  PredictCVs(m, proc, vars, refused);
  PredictSteadyStates(m, proc, vars, refused);
  ReconfigureWhenOutOfRange(m, proc, T);
  refused.ThrowIfAny("model " + m.name);
}

void ResetModel(TTuning& m, TProcessor& proc) {
  const int rows = ModelRows(m), cols = ModelCols(m);
  ProcessorVars vars(proc);
  Refusals refused;
  for (int c = 1; c <= cols; ++c) {
    TVar* o = ColVariable(m, proc, c);
    if (!o) continue;
    double s = 0;
    for (int r = 1; r <= rows; ++r) {
      const TVar* i = RowVariable(m, proc, r);
      if (m.Ctrl.at(r, c) == 0 || !i) continue;
      TTransferFunction& cell = m.cells.at(r, c);
      const double x = CellSteadyOutput(cell, i->InitValue, vars);
      if (!std::isfinite(x)) continue;
      // The filter holds the output without the offset c, which the step adds.
      ResetCellState(cell, cell.typ == kCellTransfer ? x - cell.c : x, vars);
      s += x;
    }
    // The average of the calculated value restarts at it too: calibration by the average sets the bias
    // to the measured average less this one, which would otherwise still hold the initial value.
    if (refused.Store(o->CalcValue, s, o->name, "CalcValue"))
      o->CalcAverage = o->OldCalcAverage = o->OldCalcValue = s;
    o->CorrValue = o->InitValue;
    if (!proc.InitInnoToZero) refused.Store(o->innovation, o->CorrValue - s, o->name, "innovation");
  }
  refused.ThrowIfAny("model " + m.name);
}

}  // namespace velmora
