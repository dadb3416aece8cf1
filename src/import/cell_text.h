// Cell texts as a person sees them: numbers, dates and times in the system's forms, clean texts.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

// What a spreadsheet's number format makes of a serial day number.
enum class SerialKind { Date, Time, DateTime };

// A serial day number (days since the workbook's epoch, the fraction the time of day) in the
// system's short date "dd.MM.yyyy" and long time "H:mm:ss" forms. `date1904` selects the epoch of
// workbooks saved with the 1904 date system; otherwise 1 is 01.01.1900 and, as spreadsheets count,
// 60 is the 29.02.1900 that never was. A serial outside 0..2958465 (31.12.9999) gives the number.
std::string SerialCellText(double serial, SerialKind kind, bool date1904 = false);

// "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss" in the system's forms ("dd.MM.yyyy", "H:mm:ss");
// any other text is returned as it is.
std::string IsoDateTimeCellText(std::string_view iso);

// Length of the valid UTF-8 sequence starting at byte i of `text`, 0 when the bytes there are not one.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i);
bool IsValidUtf8(std::string_view text);

// A text made fit for a grid cell: invalid UTF-8 bytes become "?", control characters (line
// breaks, tabs) a blank, and it is cut to `max_chars` characters.
std::string CleanCellText(std::string_view text, std::size_t max_chars);

}  // namespace velmora
