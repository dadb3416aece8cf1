// Economic functions: value step, laboratory values and the reference and formula checks.
#include "control/economic_function.h"

#include <algorithm>
#include <cmath>

#include "control/finite_result.h"
#include "control/named_formula.h"
#include "model/number_text.h"
#include "model/processor_vars.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// An outputID of 0 or below means the function has no output variable.
TVar* OutputOf(TProcessor& proc, const TEF& ef) {
  return ef.outputID > 0 ? proc.vars.find(ef.outputID) : nullptr;
}

// Without a notifier a refusal is silent. The label stays empty either way.
LabResult Refuse(const TVar& o, const LabPorts& ports, std::string_view text, LabOutcome outcome) {
  if (ports.notifier) {
    if (o.LabMode)
      ports.notifier->MessageList(text);
    else
      ports.notifier->Message(text);
  }
  return LabResult{outcome, {}};
}

void RequireFinite(double v, const TEF& ef, const char* what) {
  if (!std::isfinite(v))
    throw NonFiniteResult("economic function " + ef.name + ": " + what + " is " +
                          (std::isnan(v) ? "NaN" : "inf"));
}

}  // namespace

void EvaluateEF(TProcessor& proc, TEF& ef, const LabPorts& ports) {
  if (ef.PVNum() == 0) return;
  TVar* o = OutputOf(proc, ef);

  // A LabTime that differs from LabUpdateTime marks a sample not yet applied. The stamp is split
  // at its first space; a stamp without one is all date with an empty time. A refused sample
  // leaves the two stamps different, so it is tried again on the next cycle.
  if (o && o->LabMode && o->LabTime != o->LabUpdateTime) {
    const std::string stamp = o->LabTime;
    const std::size_t space = stamp.find(' ');
    const std::string date = stamp.substr(0, space);
    const std::string time = space == std::string::npos ? std::string() : stamp.substr(space + 1);
    ApplyLabValue(proc, ef, date, time, o->LabValue, ports);
  }

  double v = 0, s = 0;
  if (ef.typ == kEFLinear) {
    v = s = ef.c;
    // Terms pair PVID with K by index. When the lengths differ, only the shorter count is used.
    const std::size_t n = std::min(ef.PVID.size(), ef.K.size());
    for (std::size_t i = 0; i < n; ++i) {
      const TVar* t = proc.vars.find(ef.PVID[i]);
      if (!t) continue;
      v += ef.K[i] * t->CorrValue;
      s += ef.K[i] * t->SSvalue;
    }
  } else if (ef.typ == kEFExpression) {
    // An invalid formula leaves the output variable and ef.output with their previous values.
    if (!ef.expression.valid) return;
    const ProcessorVars vars(proc);
    v = ExpressionValue(ef.expression, vars);
    s = ExpressionSteadyValue(ef.expression, vars);
  }
  RequireFinite(v, ef, "value");
  RequireFinite(s, ef, "steady value");

  if (o) {
    const double corr = v + o->innovation;
    const double ss = s + o->innovation;
    // These checks finish before the first write, so a refusal leaves both the variable and
    // ef.output untouched.
    RequireFinite(corr, ef, "corrected value");
    RequireFinite(ss, ef, "corrected steady value");
    o->CalcValue = v;
    o->ProcValue = corr;
    o->CorrValue = corr;
    o->SSvalue = ss;
  }
  // ef.output keeps the model value without the innovation.
  ef.output = v;
}

LabResult ApplyLabValue(TProcessor& proc, TEF& ef, std::string_view date, std::string_view time, double value,
                        const LabPorts& ports) {
  TVar* o = OutputOf(proc, ef);
  if (!o) return LabResult{LabOutcome::NoOutput, {}};
  std::string key(date);
  key += ' ';
  key += time;
  // The key is cut to kNameLength before the comparison so that it matches the stored
  // LabUpdateTime, which is kept cut the same way.
  key = CutUtf8(key, kNameLength);
  // A repeat of the last accepted moment with a value within 1e-8 counts as the same sample.
  if (o->LabUpdateTime == key && std::fabs(o->LabLastValue - value) < 1e-8)
    return LabResult{LabOutcome::SameSample, {}};

  // The isfinite test is needed because NaN fails both limit comparisons and would otherwise pass.
  if (!std::isfinite(value) || value > o->LabHiLimit || value < o->LabLoLimit)
    return Refuse(*o, ports, kLabOutOfLimitsText, LabOutcome::OutOfLimits);

  std::optional<double> archived;
  // The archive is asked for the output's ProcValue under "PV" + Order. With no archive port,
  // every sample is refused as not archived.
  if (ports.archive)
    archived = ports.archive->ValueAt(proc, date, time, "PV" + IntToText(o->Order) + ".ProcValue");
  if (!archived || !std::isfinite(*archived))
    return Refuse(*o, ports, kLabNotInArchiveText, LabOutcome::NotInArchive);

  // The innovation moves by the lab error and is then clamped. For example, innovation 0.2, lab
  // 10.5 and archived 10.0 give 0.7, cut to 0.5 when maxInnovationSize is 0.5.
  double innovation = o->innovation + value - *archived;
  innovation = std::min(innovation, o->maxInnovationSize);
  innovation = std::max(innovation, -o->maxInnovationSize);
  RequireFinite(innovation, ef, "innovation after the lab value");

  o->innovation = innovation;
  // Setting LabTime and LabUpdateTime to the same key stops EvaluateEF from applying this sample
  // again.
  o->LabTime = key;
  o->LabUpdateTime = key;
  o->LabValue = value;
  o->LabLastValue = value;
  return LabResult{LabOutcome::Applied, o->LabTime + " " + RealToText(o->LabLastValue)};
}

LabResult ApplyLabValue(TProcessor& proc, TEF& ef, std::string_view date, std::string_view time,
                        std::string_view value_text, const LabPorts& ports) {
  return ApplyLabValue(proc, ef, date, time, TextToReal(value_text), ports);
}

std::string CheckEFExpression(TProcessor& proc, TEF& ef) {
  const ProcessorVars vars(proc);
  return CheckExpression(ef.expression, vars);
}

void ReconcileEFReferences(const TProcessor& proc, TEF& ef) {
  // Mismatched term arrays are first resized to PVNum so the loop can index all of them in step.
  if (ef.PVorder.size() != ef.PVID.size() || ef.K.size() != ef.PVID.size() ||
      ef.Ctrl.size() != ef.PVID.size())
    ResizeTerms(ef, ef.PVNum());
  const auto reconcile = [&](int32_t& number, int32_t& order) {
    // A nonzero Order wins and rebuilds the number. A number with no known variable is cleared,
    // and a pair that is both zero stays as it is.
    if (order != 0) {
      number = VarNumberByOrder(proc, order);
    } else if (number != 0) {
      order = VarOrderByNumber(proc, number);
      if (order == 0) number = 0;
    }
  };
  for (int i = 0; i < ef.PVNum(); ++i) reconcile(ef.PVID[i], ef.PVorder[i]);
  reconcile(ef.outputID, ef.OutputOrder);
}

}  // namespace velmora
