// Requested modes as the console applies them.
#include "engine/operator_requests.h"

#include "history/audit_log.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// The parameter name written to the audit entry: header requests record the field name, and grid
// requests record the column title.
constexpr const char* kHeaderParameter = "ReqMode";
constexpr const char* kGridParameter = "Запрашиваемый режим";

// Only Grid selects the column title; any other source records "ReqMode".
const char* Parameter(RequestSource source) {
  return source == RequestSource::Grid ? kGridParameter : kHeaderParameter;
}

}  // namespace

void RequestAppMode(TApp& app, uint8_t mode, TUserLog* log, RequestSource source) {
  // The old text is taken before the request is overwritten, so the entry holds both the old and
  // the new mode.
  const std::string old_text = ModeText(app.ReqMode);
  app.ReqMode = mode;
  // With no log, the request is still made but nothing is recorded.
  if (log)
    log->LogApplicationChange(log_event::AppAttributeChange, app.name, ModeText(mode), old_text,
                              Parameter(source));
}

void RequestProcessorMode(const TApp& app, TProcessor& proc, uint8_t mode, TUserLog* log,
                          RequestSource source) {
  const std::string old_text = ModeText(proc.ReqMode);
  proc.ReqMode = mode;
  if (log)
    log->LogProcessorChange(log_event::ProcAttributeChange, app.name, ModeText(mode), old_text,
                            Parameter(source), proc.name);
}

void RequestVarSetMode(const TApp& app, const TProcessor& proc, TVarSet& set, uint8_t mode, TUserLog* log,
                       RequestSource source) {
  const std::string old_text = ModeText(set.ReqMode);
  set.ReqMode = mode;
  if (log)
    log->LogVariableSetChange(log_event::VSAttributeChange, app.name, ModeText(mode), old_text,
                              Parameter(source), set.name, proc.name);
}

// Variables have no source parameter and always record the grid column's name.
void RequestVariableMode(const TApp& app, const TProcessor& proc, TVar& var, uint8_t mode, TUserLog* log) {
  const std::string old_text = ModeText(var.ReqMode);
  var.ReqMode = mode;
  if (log)
    log->LogVariableChange(log_event::PVAttributeChange, app.name, ModeText(mode), old_text, kGridParameter,
                           var.name, proc.name);
}

}  // namespace velmora
