// A ControlMode 2 run: the steady-state program set up, solved, logged and its plan written.
#include <cmath>
#include <stdexcept>
#include <string>

#include "control/steady_state_lp.h"
#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora {
namespace {

std::string Num(double v) { return RealToText(v); }

// The switch names every status and has no default, so the final return is reached only by a value
// outside the enumeration.
const char* StatusText(LpStatus status) {
  switch (status) {
    case LpStatus::Optimal:
      return "оптимум";
    case LpStatus::NoFreeMV:
      return "нет свободных MV";
    case LpStatus::InfeasibleBounds:
      return "границы MV несовместны";
    case LpStatus::BadData:
      return "неверные данные";
    case LpStatus::Infeasible:
      return "задача несовместна";
    case LpStatus::Unbounded:
      return "задача не ограничена";
    case LpStatus::SolverFailed:
      return "решение не найдено";
  }
  return "?";
}

// "CV QI: 10 [0; 10] на верхнем пределе": the value, the range or setpoint and what binds.
std::string VariableLine(const LpVariable& u, double inno, const TVar& v) {
  // Program values are relative, as in OptProblem, so the variable's Inno is added for the log: a
  // value of 2 with Inno 8 prints 10, and the bounds and anchor are shifted the same way.
  std::string s = RoleText(v.role) + " " + v.name + ": " + Num(u.value + inno);
  // A setpoint variable shows its target instead of its range, because the two-sided slack around
  // the target is what it is held by.
  if (u.setpoint)
    s += " [уставка " + Num(u.target + inno) + "]";
  else
    s += " [" + Num(u.lower + inno) + "; " + Num(u.upper + inno) + "]";
  switch (u.place) {
    case LpPlace::Inside:
      break;
    case LpPlace::AtLower:
      // A free MV rests on a hard bound ("границе"), while a computed variable rests on a soft
      // limit ("пределе"), so the same place takes a different word by kind.
      s += u.kind == LpKind::FreeMV ? " на нижней границе" : " на нижнем пределе";
      break;
    case LpPlace::AtUpper:
      s += u.kind == LpKind::FreeMV ? " на верхней границе" : " на верхнем пределе";
      break;
    case LpPlace::Below:
      s += " ниже предела на " + Num(u.givenUp);
      break;
    case LpPlace::Above:
      s += " выше предела на " + Num(u.givenUp);
      break;
    case LpPlace::AtSetpoint:
      s += " на уставке";
      break;
    case LpPlace::OffSetpoint:
      // Value and target are both relative, so Inno cancels here and is not added; a value of 3
      // against a target of 5 prints -2.
      s += " отклонение от уставки " + Num(u.value - u.target);
      break;
  }
  // The anchor is the plan the run started from, shown so that the move the program made can be
  // read off the line.
  if (u.kind == LpKind::FreeMV) s += ", план был " + Num(u.anchor + inno);
  if (u.direction == kPushDown) s += ", минимум";
  if (u.direction == kPushUp) s += ", максимум";
  return s;
}

// "Не выдержан предел: TI 51 выше 50 на 1" or the setpoint's line; empty when the limit holds.
std::string GivenUpLine(const LpVariable& u, double inno, const TVar& v) {
  // Any place other than Below, Above or OffSetpoint gives an empty string, which LogSteadyState
  // takes to mean that the limit held.
  switch (u.place) {
    case LpPlace::Below:
      return "Не выдержан предел: " + v.name + " " + Num(u.value + inno) + " ниже " + Num(u.lower + inno) +
             " на " + Num(u.givenUp);
    case LpPlace::Above:
      return "Не выдержан предел: " + v.name + " " + Num(u.value + inno) + " выше " + Num(u.upper + inno) +
             " на " + Num(u.givenUp);
    case LpPlace::OffSetpoint:
      return "Не выдержана уставка: " + v.name + " " + Num(u.value + inno) + " при уставке " +
             Num(u.target + inno) + ", отклонение " + Num(u.givenUp);
    default:
      return {};
  }
}

}  // namespace

void LogSteadyState(const LpOutcome& out, const OptProblem& p, const TProcessor& proc, double cur_time,
                    OptLog& log) {
  // With the log not kept nothing is formatted at all.
  if (!log.Kept()) return;
  log.Line("============ " + Num(cur_time) + " ЛП");
  log.Line(std::string("Статус: ") + StatusText(out.status));
  // NoFreeMV stops after the status line: it has neither a plan nor a fault reason to show.
  if (out.status == LpStatus::NoFreeMV) return;
  if (out.status != LpStatus::Optimal) {
    log.Line("План не записан: " + out.reason);
    return;
  }
  log.Line("Стоимость: " + Num(out.cost) + " (направления " + Num(out.economic) + ", штрафы " +
           Num(out.penalties) + ", ходы " + Num(out.moves) + "), итераций " + IntToText(out.iterations));
  // Each unknown is shifted by its own Inno and named from the processor's variable that u.var
  // numbers, not by its position in vars.
  for (const LpVariable& u : out.vars) log.Line(VariableLine(u, p.Inno[u.var], proc.var(u.var)));
  bool all_kept = true;
  for (const LpVariable& u : out.vars) {
    const std::string line = GivenUpLine(u, p.Inno[u.var], proc.var(u.var));
    if (line.empty()) continue;
    all_kept = false;
    log.Line(line);
  }
  if (all_kept) log.Line("Все пределы выдержаны.");
}

// The log is cleared first so it holds only this run. The outcome is logged before any throw, so a
// fault's reason reaches the log as well as the exception.
void OptimiseSteadyState(TProcessor& proc, double cur_time, OptLog& log, const EFEvaluator& evaluate) {
  log.Clear();
  OptProblem p = SetUpProblemArrays(proc, evaluate);
  const LpOutcome out = SolveSteadyState(p, proc);
  LogSteadyState(out, p, proc, cur_time, log);
  // No free MV: nothing is planned, written or thrown.
  if (out.status == LpStatus::NoFreeMV) return;
  if (out.status != LpStatus::Optimal)
    throw std::runtime_error(std::string("steady-state program: ") + StatusText(out.status) + ": " +
                             out.reason);
  // Every MV and CV is checked before any is written, so a non-finite plan leaves all variables as
  // they were instead of half-written.
  for (const LpVariable& u : out.vars) {
    const TVar& v = proc.var(u.var);
    if ((v.role == kMV || v.role == kCV) && !std::isfinite(u.value + p.Inno[u.var])) {
      log.Line("План не записан: значение переменной " + v.name + " не является числом");
      throw std::runtime_error("steady-state plan of variable " + v.name + " is not a finite number");
    }
  }
  for (const LpVariable& u : out.vars) {
    TVar& v = proc.var(u.var);
    // Only a free MV takes CalcValue; a computed MV or a CV takes only SSvalue, which, unlike
    // CalcValue, has Inno added.
    if (v.role == kMV && u.kind == LpKind::FreeMV) v.CalcValue = u.value;
    if (v.role == kMV || v.role == kCV) v.SSvalue = u.value + p.Inno[u.var];
  }
}

}  // namespace velmora
