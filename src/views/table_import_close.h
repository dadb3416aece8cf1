// The table import window's closing step as the engine thread runs it: the role checked again, the
// processor found by identity, the import closed on it and the new table file audited.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "import/import_grid.h"
#include "views/roles.h"

namespace velmora {
class Station;
}

namespace velmora::views {

// The message of a processor replaced or closed while its import window was open.
inline constexpr std::string_view kImportProcessorChanged = "Процессор изменился: таблица значений не сохранена!";

// Stores the window's `settings` and makes the `create` variables in the processor with identity
// `processor`, and logs the new file name. A refusal (the role, a processor gone, new variables that
// do not fit) is told the operator and changes nothing. Returns whether it stored.
bool CloseTableImport(Station& st, std::uint64_t processor, XLSSettings settings,
                      const std::vector<NewVariable>& create, Role role);

}  // namespace velmora::views
