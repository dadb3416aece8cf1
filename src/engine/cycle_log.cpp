// Error messages of the tick and the cycles, written to the audit log and, with what failed, to the trace.
#include "engine/cycle_log.h"

#include <exception>

namespace velmora {

void LogCycleError(Station& st, const std::string& text, CycleErrorTo to) {
  // Called inside a handler: the exception being handled says what failed, which the audit log's
  // wording does not; it goes to the debug trace with the message.
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      st.notifier.Trace(text + " " + e.what());
    } catch (...) {
      st.notifier.Trace(text + " (unknown error)");
    }
  }
  if (to == CycleErrorTo::TraceOnly) return;
  try {
    st.log.LogSystemMessage(255, text);
  } catch (const std::exception& e) {
    st.notifier.Trace(std::string("audit log: ") + e.what());
  } catch (...) {
    st.notifier.Trace("audit log: unknown error");
  }
}

}  // namespace velmora
