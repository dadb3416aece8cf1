// VarLookup over a processor's variables.
#include "model/processor_vars.h"

namespace velmora {
namespace {

// Maps a value kind to the matching double inside the variable; a kind the switch does not list
// gives nullptr, which both callers treat as absent.
double* Field(TVar& v, ValueKind kind) {
  switch (kind) {
    case ValueKind::ProcValue: return &v.ProcValue;
    case ValueKind::CalcValue: return &v.CalcValue;
    case ValueKind::CorrValue: return &v.CorrValue;
    case ValueKind::SSvalue: return &v.SSvalue;
    case ValueKind::InitValue: return &v.InitValue;
  }
  return nullptr;
}

}  // namespace

// The variable is found by its number through the collection. An unknown number or an unlisted
// kind reads as 0.
double ProcessorVars::Value(int number, ValueKind kind) const {
  TVar* v = proc_.vars.find(number);
  if (!v) return 0;
  const double* f = Field(*v, kind);
  return f ? *f : 0;
}

// An unknown number or kind is ignored without any error.
void ProcessorVars::SetValue(int number, ValueKind kind, double value) {
  if (TVar* v = proc_.vars.find(number))
    if (double* f = Field(*v, kind)) *f = value;
}

}  // namespace velmora
