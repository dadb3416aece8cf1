// Loading a table file for the import window: the kind by the name's ending, the reader by content.
#pragma once

#include <filesystem>
#include <string>

#include "import/table_data.h"

namespace velmora {

// What the end of a file name (compared exactly, so in lower case only) says the file is.
enum class TableFileKind { Text, Spreadsheet, NotRead };
TableFileKind TableKindOf(const std::string& file_name);

// "Файла " + file name + " на указанном месте не обнаружено!"
std::string MissingFileWarning(const std::string& file_name);

// The captions and texts of the progress window "Загрузка файла".
inline constexpr std::string_view kLoadWindowCaption = "Загрузка файла";
inline constexpr std::string_view kStopButton = "Прервать";
inline constexpr std::string_view kLoadingStatus = "Подождите! Идет загрузка файла!";
// Where the progress bar starts while the file opens.
inline constexpr int kLoadStartPercent = 5;

// Reads a table file of a kind other than NotRead. A spreadsheet is read by what its bytes are,
// whichever of the two endings it has: a zip package as .xlsx, a compound file as .xls (or refused
// as a password-protected .xlsx, which is a compound file holding an encrypted package).
// Throws TableReadError (missing, unreadable, damaged, a bound passed) or TableReadCancelled.
TableData ReadTableFile(const std::filesystem::path& file, ReadControl& control);

}  // namespace velmora
