// Error messages of the tick and the cycles, written to the audit log and, with what failed, to the
// message list and the trace.
#include "engine/cycle_log.h"

#include <exception>

namespace velmora {

void LogCycleError(Station& st, const std::string& text, CycleErrorTo to) {
  // Called inside a handler: the exception being handled says what failed, which the audit log's
  // wording does not; the trace and the message list get it after the message.
  std::string detailed = text;
  if (const std::exception_ptr failure = std::current_exception()) {
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      detailed += std::string(" ") + e.what();
    } catch (...) {
      detailed += " (unknown error)";
    }
    st.notifier.Trace(detailed);
  }
  if (to == CycleErrorTo::TraceOnly) return;
  st.notifier.MessageList(detailed);
  try {
    st.log.LogSystemMessage(255, text);
  } catch (const std::exception& e) {
    st.notifier.Trace(std::string("audit log: ") + e.what());
  } catch (...) {
    st.notifier.Trace("audit log: unknown error");
  }
}

}  // namespace velmora
