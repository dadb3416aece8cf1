// Reader of text tables: one table row a line, cells at runs of blanks, UTF-8 or Windows-1251.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "import/table_data.h"

namespace velmora {

// Reads a text table. Each line is a row; its cells are the pieces between runs of blanks (spaces
// or tabs; blanks at either end are ignored), each cut to 30 characters; a lone "-" ending a line is
// dropped. The table has as many rows as lines up to the last one that is not empty and as many
// columns as the longest line has cells. The text is UTF-8 (a leading byte-order mark is skipped),
// or Windows-1251 when it is not valid UTF-8, as files from Windows stations are.
// Throws TableReadError (unreadable file, a bound passed) or TableReadCancelled.
TableData ReadTxtTable(const std::filesystem::path& file, ReadControl& control);
// The same from the bytes of a file; `name` is what the messages call it.
TableData ReadTxtBytes(std::string_view bytes, const std::string& name, ReadControl& control);

}  // namespace velmora
