// Which cell styles of an .xlsx workbook show numbers as dates or times.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "import/cell_text.h"

namespace velmora {

// What a number format code shows: a date, a time, both, or a plain number (nothing). Only the
// first section counts; quoted texts, escaped characters and bracketed colours or conditions are
// skipped, while elapsed-time brackets ("[h]") count as time.
std::optional<SerialKind> FormatCodeKind(std::string_view code);

// The same for a built-in format number (14..22 and 45..47 are dates and times).
std::optional<SerialKind> BuiltInFormatKind(int id);

// For each cell style (the index a cell's "s" names), what its number format shows, from the
// text of xl/styles.xml. A damaged or missing styles part gives no date styles.
std::vector<std::optional<SerialKind>> ReadStyleKinds(std::string_view styles_xml);

}  // namespace velmora
