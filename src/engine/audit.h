// Audit entries written by the station's operations: a log file that cannot be written never undoes
// the operation, and the operator is told.
#pragma once

#include "engine/station.h"
#include "history/audit_log.h"

namespace velmora {

// Runs `write` (one of the log's builders); a LogFileError goes to the notifier. The entry stays in
// the event list either way.
template <class Write>
void Audit(Station& st, Write write) {
  try {
    write();
  } catch (const LogFileError& e) {
    st.notifier.Message(e.what());
  }
}

}  // namespace velmora
