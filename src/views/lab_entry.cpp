// The lab value entry of the economic-function page on the engine thread.
#include "views/lab_entry.h"

#include <algorithm>

#include "engine/archive_lab_values.h"
#include "engine/station.h"

namespace velmora::views {

// A role without lab rights is refused silently, before the digit check, so it never sees the
// missing-value message.
std::optional<LabResult> EnterLabValue(Station& st, std::uint64_t ef_id, std::string_view date,
                                       std::string_view time, std::string_view value, Role role) {
  if (!PermissionsOf(role).labValues) return std::nullopt;
  // One digit anywhere is enough to pass here: "-5" or "1,2" goes on to ApplyLabValue for the real
  // checks, while "" or "-" stops with the message.
  if (std::none_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    st.notifier.Message(kLabNoValueText);
    return std::nullopt;
  }
  // The function is searched by identity through every application and processor, and the first
  // match is used.
  for (TApp& app : st.ctx.apps)
    for (TProcessor& proc : app.processors)
      for (TEF& ef : proc.efs)
        if (ef.id.value() == ef_id) {
          // The archive exists only for this call and reports through the same notifier as the
          // entry.
          ArchiveLabValues archive(&st.notifier);
          return ApplyLabValue(proc, ef, date, time, value, LabPorts{&st.notifier, &archive});
        }
  return std::nullopt;
}

}  // namespace velmora::views
