// The property page's, the model editors' and the I/O dialogs' commands as the engine thread runs
// them: each finds its processor by identity, checks the role again, writes the records, records
// the audit entry in the station's log and, for the I/O dialogs, reconnects the processor's OPC.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "views/ef_term_dialog.h"
#include "views/link_dialog.h"
#include "views/model_cell_editor.h"
#include "views/model_matrix.h"
#include "views/opc_test.h"
#include "views/priority_dialog.h"
#include "views/property_page.h"
#include "views/server_dialog.h"
#include "views/watchdog_dialogs.h"

namespace velmora {
class Station;
}

namespace velmora::views {

// The application and processor numbers of the processor with this identity; nothing when gone.
struct ProcessorAt {
  int app = 0;
  int proc = 0;
};
std::optional<ProcessorAt> FindProcessorById(const TContext& ctx, std::uint64_t id);

// The message of a processor that is no longer loaded.
inline constexpr std::string_view kProcessorGone = "Процессор больше не загружен; изменения не применены.";

// The property page of the variable with identity `variable` (its set: the console's current set).
Outcome SavePropertyPageOn(Station& st, std::uint64_t processor, const PropertyPage& page,
                           const PropertyEdits& edits, Role role);

Outcome ApplyCellEditorOn(Station& st, const CellEditor& editor, Role role);
Outcome CheckCellExpressionOn(Station& st, CellEditor& editor);
Outcome StoreKFunctionOn(Station& st, CellEditor& editor, bool on);
Outcome ApplyPriorityOn(Station& st, const PriorityDialog& dialog, std::string_view text, Role role);
Outcome ApplyTermOn(Station& st, std::uint64_t processor, const TermDialog& dialog, std::string_view text,
                    Role role);

// The I/O dialogs reconnect the processor's OPC after storing (its request stays set, so the next
// active cycle connects once more).
Outcome ApplyLinkDialogOn(Station& st, const LinkDialog& dialog, Role role);
Outcome ApplyProcessorWatchdogOn(Station& st, const ProcessorWatchdogDialog& dialog, Role role);
Outcome ApplyMVWatchdogOn(Station& st, const MVWatchdogDialog& dialog, Role role);
Outcome ApplyServerDialogOn(Station& st, const ServerDialog& dialog, Role role);

}  // namespace velmora::views
