// Requests a person makes from the console, as the console makes them: requested modes with their
// audit entries.
#pragma once

#include <cstdint>

#include "model/application_record.h"

namespace velmora {

class TUserLog;

// Each sets the element's ReqMode and, when a log is given, records the change (old and new mode
// texts) as the console's header drop-downs do: AppAttributeChange, ProcAttributeChange and
// VSAttributeChange with the parameter "ReqMode"; a variable as its set grids do, PVAttributeChange
// with "Запрашиваемый режим". The request takes effect through the switching rules. The request
// is made first: when the audit file cannot be written, LogFileError follows with the entry kept in
// the event list.
// A request picked in a grid's "Запрашиваемый режим" column records that column's name instead.
enum class RequestSource { Header, Grid };
void RequestAppMode(TApp& app, uint8_t mode, TUserLog* log, RequestSource source = RequestSource::Header);
void RequestProcessorMode(const TApp& app, TProcessor& proc, uint8_t mode, TUserLog* log,
                          RequestSource source = RequestSource::Header);
void RequestVarSetMode(const TApp& app, const TProcessor& proc, TVarSet& set, uint8_t mode, TUserLog* log,
                       RequestSource source = RequestSource::Header);
void RequestVariableMode(const TApp& app, const TProcessor& proc, TVar& var, uint8_t mode, TUserLog* log);

}  // namespace velmora
