// Reading a whole input file into memory, within the file-size bound.
#pragma once

#include <filesystem>
#include <string>

#include "import/table_data.h"

namespace velmora {

// The bytes of `file`; TableReadError when it cannot be opened or read, is not a regular file, or
// is larger than `limits.maxFileBytes`.
std::string ReadFileBytes(const std::filesystem::path& file, const TableLimits& limits);

}  // namespace velmora
