// Error messages of the tick and the cycles, written to the audit log.
#include "engine/cycle_log.h"

namespace velmora {

void LogCycleError(Station& st, const std::string& text) {
  try {
    st.log.LogSystemMessage(255, text);
  } catch (const std::exception& e) {
    st.notifier.Trace(std::string("audit log: ") + e.what());
  } catch (...) {
    st.notifier.Trace("audit log: unknown error");
  }
}

}  // namespace velmora
