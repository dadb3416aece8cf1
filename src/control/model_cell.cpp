// Model cells: backward-difference discretisation, filter and dead-time step, gains and offsets.
#include "control/model_cell.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>

#include "control/dead_time.h"
#include "control/named_formula.h"

namespace velmora {
namespace {

// The steady-state gain of an integrating relation; the model recognises it by G > 2e9.
constexpr double kIntegratingGain = 2100000000.0;

// Accepts the token only if from_chars consumes all of it and the value is finite, so text such as
// "1.5e" or an out-of-range number throws instead of being cut short.
double ToNumber(const std::string& token, std::string_view text) {
  double v = 0;
  const char* end = token.data() + token.size();
  const auto r = std::from_chars(token.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
    throw CellSetUpError(fmt::format("'{}' is not a valid number in \"{}\"", token, text));
  return v;
}

// Factors of the difference equation StepCell runs: f = c0·u + c1·u1 + c2·u2 + d1·y1 + d2·y2.
struct Coefficients {
  double c0, c1, c2, d1, d2;
};

// Backward difference s = (1 - 1/z)/T of k*(b2 s^2 + b1 s + b0)/(a2 s^2 + a1 s + a0).
Coefficients Discretise(double k, double b2, double b1, double b0, double a2, double a1, double a0, double T,
                        const TTransferFunction& cell) {
  // Substituting s = (1 - 1/z)/T and multiplying through by T² gives this common divisor. For k =
  // 2, b0 = 1, a1 = 10, a0 = 1, T = 1: r = 11, c0 = 2/11, d1 = 10/11, and the others are 0. The
  // steady gain c0/(1 - d1) = 2 then matches k·b0/a0.
  const double r = a0 * T * T + a1 * T + a2;
  if (r == 0)
    throw CellSetUpError(
        fmt::format("denominator \"{}\" gives a zero divisor at sampling period {}", cell.denum, T));
  const Coefficients c{k * (b0 * T * T + b1 * T + b2) / r, -k * (b1 * T + 2 * b2) / r, k * b2 / r,
                       (a1 * T + 2 * a2) / r, -a2 / r};
  for (double v : {c.c0, c.c1, c.c2, c.d1, c.d2})
    if (!std::isfinite(v))
      throw CellSetUpError(fmt::format("coefficients \"{}\" / \"{}\" with k = {} give no finite filter",
                                       cell.num, cell.denum, k));
  return c;
}

// Zeroes coefficients, gain, state, dead-time line and output but keeps k, c and the texts, so a
// later set-up can rebuild the filter.
void MakeInert(TTransferFunction& cell) {
  cell.c0 = cell.c1 = cell.c2 = cell.d1 = cell.d2 = cell.G = 0;
  cell.u1 = cell.u2 = cell.y1 = cell.y2 = 0;
  cell.deadTime = TDeadTime{};
  cell.output = 0;
}

// g is the input variable's current CorrValue. The filter's u-state starts at it, and a plain
// cell's starting output is k·g + c.
void SetUpTransfer(TTransferFunction& cell, bool initialising, double T, VarLookup& vars, double g) {
  if (!(T > 0) || !std::isfinite(T))
    throw CellSetUpError(fmt::format("the sampling period {} is not a positive number", T));
  const std::vector<double> den = ParseNumberList(cell.denum);
  const std::vector<double> num = ParseNumberList(cell.num);
  // Highest power first: one number is the constant term, two are s and 1, three or more s^2, s, 1.
  const auto take = [](const std::vector<double>& v, double& p2, double& p1, double& p0) {
    p2 = p1 = 0;
    p0 = 1;
    if (v.size() == 1) p0 = v[0];
    if (v.size() == 2) p1 = v[0], p0 = v[1];
    if (v.size() >= 3) p2 = v[0], p1 = v[1], p0 = v[2];
  };
  double b2, b1, b0;
  take(den, cell.a2, cell.a1, cell.a0);
  take(num, b2, b1, b0);

  double y0;
  // The expression becomes the filter's input, so k is forced to 1 and the gain lives in the
  // expression.
  if (cell.KFunction) {
    CheckExpression(cell.expression, vars);
    y0 = ExpressionValue(cell.expression, vars) + cell.c;
    cell.k = 1;
  } else {
    y0 = cell.k * g + cell.c;
  }
  // y0 and the `initial` texts are outputs of the cell, which adds c after the filter and the dead
  // time; the filter's own state starts without c, so the cell does not start c too high.
  const std::vector<double> init = ParseNumberList(cell.initial);
  double y1 = y0, y2 = y0;
  // With two numbers the first is the older output y2 and the second the newer y1.
  if (init.size() == 1) y1 = y2 = init[0];
  if (init.size() >= 2) y2 = init[0], y1 = init[1];
  y1 -= cell.c;
  y2 -= cell.c;
  if (!std::isfinite(y1) || !std::isfinite(y2))
    throw CellSetUpError(fmt::format("the starting output {} is not a finite number", y1));

  const Coefficients co = Discretise(cell.k, b2, b1, b0, cell.a2, cell.a1, cell.a0, T, cell);
  // Without initialising, the gain, the state and the dead-time line stay as they are; only the
  // coefficients are recomputed. The line is built on a copy, so a failed set-up does not leave it
  // half changed.
  if (initialising) {
    // A denominator with a zero constant term has no finite steady gain, so it is marked with the
    // integrating sentinel.
    const double G = std::fabs(cell.a0) < 1e-8 ? kIntegratingGain : cell.k * b0 / cell.a0;
    if (!std::isfinite(G))
      throw CellSetUpError(fmt::format("the steady-state gain of \"{}\" is not finite", cell.denum));
    TDeadTime line = cell.deadTime;
    if (!SetUpDeadTime(line, cell.timeDelay, T, y1))
      throw CellSetUpError(fmt::format("the dead time {} is not a finite number of steps", cell.timeDelay));
    cell.G = G;
    cell.u1 = cell.u2 = g;
    cell.y1 = y1;
    cell.y2 = y2;
    cell.deadTime = std::move(line);
  }
  cell.c0 = co.c0;
  cell.c1 = co.c1;
  cell.c2 = co.c2;
  cell.d1 = co.d1;
  cell.d2 = co.d2;

  // This uses the stored y1, which is the old state when not initialising. CalcValue is written
  // only while the output variable's CorrValue is about zero.
  cell.output = cell.y1 + cell.c;
  if (std::fabs(vars.Value(cell.outputID, ValueKind::CorrValue)) < 1e-8)
    vars.SetValue(cell.outputID, ValueKind::CalcValue, cell.output);
}

}  // namespace

std::string_view CellKindText(std::int32_t typ) {
  switch (typ) {
    case kCellNoLink:
      return "Нет связи";
    case kCellLinear:
      return "Лин.функция";
    case kCellTransfer:
      return "Передаточная функция";
    case kCellEquality:
      return "Равенство";
    case kCellAlgebraic:
      return "Алг.функция";
    default:
      return "";
  }
}

// Traced: "1,5 -2 x3" gives 1.5, -2, 3, because 'x' is ignored. A '-' after digits is dropped
// ("2-3" gives 23), and a second decimal mark is dropped ("1.2.3" gives 1.23).
std::vector<double> ParseNumberList(std::string_view text) {
  std::vector<double> list;
  std::string token;
  bool has_mark = false;
  const auto end_token = [&] {
    bool digits = false;
    for (char ch : token) digits = digits || (ch >= '0' && ch <= '9');
    if (!digits) throw CellSetUpError(fmt::format("'{}' is not a valid number in \"{}\"", token, text));
    list.push_back(ToNumber(token, text));
    token.clear();
    has_mark = false;
  };
  for (char ch : text) {
    // The limit is checked per character, so text after the 101st number is never read.
    if (list.size() >= kMaxListNumbers) return list;
    if (ch >= '0' && ch <= '9') {
      token += ch;
    } else if (ch == '-') {
      if (token.empty()) token += ch;
    } else if (ch == '.' || ch == ',') {
      if (!has_mark) token += '.';
      has_mark = true;
    } else if (ch == ' ') {
      if (!token.empty()) end_token();
    }
  }
  // A trailing lone "-" is skipped here, but a lone "-" before a blank reaches end_token and
  // throws.
  if (!token.empty() && token != "-" && list.size() < kMaxListNumbers) end_token();
  return list;
}

// Ids are resolved before any kind-specific work because every branch reads variable values
// through them.
void SetUpCell(TTransferFunction& cell, bool initialising, double timeStep, VarLookup& vars) {
  cell.inputID = vars.NumberByOrder(cell.inputOrder);
  cell.outputID = vars.NumberByOrder(cell.OutputOrder);
  const double g = vars.Value(cell.inputID, ValueKind::CorrValue);
  const double h = vars.Value(cell.outputID, ValueKind::CorrValue);
  switch (cell.typ) {
    case kCellLinear:
      // Linear and equality cells start from the output variable's value h, not from the input g.
      cell.output = cell.k * h + cell.c;
      break;
    case kCellEquality:
      cell.output = h;
      break;
    case kCellAlgebraic:
      CheckExpression(cell.expression, vars);
      cell.output = ExpressionValue(cell.expression, vars);
      break;
    case kCellTransfer:
      try {
        SetUpTransfer(cell, initialising, timeStep, vars, g);
      } catch (const CellSetUpError&) {
        // The cell is made inert before the error is rethrown, so the caller always sees a cell
        // with no stale coefficients.
        MakeInert(cell);
        throw;
      }
      break;
    default:
      break;
  }
}

double StepCell(TTransferFunction& cell, double x, const VarLookup& vars) {
  double y = 0;
  switch (cell.typ) {
    case kCellLinear:
      y = cell.k * x + cell.c;
      break;
    case kCellTransfer: {
      // With KFunction the expression value replaces x, matching how SetUpTransfer forced k = 1.
      const double u = cell.KFunction ? ExpressionValue(cell.expression, vars) : x;
      const double f =
          cell.c0 * u + cell.c1 * cell.u1 + cell.c2 * cell.u2 + cell.d1 * cell.y1 + cell.d2 * cell.y2;
      // The state shifts after f is computed, so f uses the previous cycle's u1, u2, y1 and y2.
      // The dead-time line delays f, and c is added only after it.
      cell.u2 = cell.u1;
      cell.y2 = cell.y1;
      cell.u1 = u;
      cell.y1 = f;
      y = StepDeadTime(cell.deadTime, f) + cell.c;
      break;
    }
    case kCellEquality:
      y = x;
      break;
    case kCellAlgebraic:
      y = ExpressionValue(cell.expression, vars);
      break;
    default:
      return 0;
  }
  cell.output = y;
  return y;
}

double CellGain(const TTransferFunction& cell, const VarLookup& vars) {
  switch (cell.typ) {
    case kCellLinear:
      return cell.k;
    case kCellTransfer:
      // The derivative taken is by argument 0 of the expression. A plain transfer cell returns G,
      // which for an integrating relation is the sentinel above 2e9.
      return cell.KFunction ? ExpressionDerivative(cell.expression, 0, vars) : cell.G;
    case kCellEquality:
      return 1;
    case kCellAlgebraic:
      return ExpressionDerivative(cell.expression, 0, vars);
    default:
      return 0;
  }
}

double CellOffset(const TTransferFunction& cell) {
  switch (cell.typ) {
    case kCellLinear:
      return cell.c;
    case kCellTransfer:
      // The offset of a KFunction cell is the expression at zero plus c, because c is added after
      // the filter.
      return cell.KFunction ? ExpressionValueAtZero(cell.expression) + cell.c : cell.c;
    case kCellAlgebraic:
      return ExpressionValueAtZero(cell.expression);
    default:
      return 0;
  }
}

double CellSteadyOutput(const TTransferFunction& cell, double x, const VarLookup& vars) {
  switch (cell.typ) {
    case kCellLinear:
      return cell.k * x + cell.c;
    case kCellTransfer:
      return cell.KFunction ? ExpressionSteadyValue(cell.expression, vars) + cell.c : cell.G * x + cell.c;
    case kCellEquality:
      return x;
    case kCellAlgebraic:
      return ExpressionSteadyValue(cell.expression, vars);
    default:
      return 0;
  }
}

void ResetCellState(TTransferFunction& cell, double y, const VarLookup& vars) {
  if (cell.typ != kCellTransfer) return;
  // Both past inputs take the input variable's CorrValue and both past outputs take y, so the next
  // StepCell starts from rest at that point.
  cell.u1 = cell.u2 = vars.Value(cell.inputID, ValueKind::CorrValue);
  cell.y1 = cell.y2 = y;
  FillDeadTime(cell.deadTime, y);
}

}  // namespace velmora
