// Text forms of numbers: every form of a real the system writes (display, exact, archive, fixed,
// table cell, simulator), strict integers, tolerant reals and lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/format_settings.h"

namespace velmora {

// General format with 4 significant digits: fixed notation when the integer part has at most 4 digits and
// the magnitude is at least 0.00001, otherwise "1E04", "1E-06", "-1,235E05". Trailing zeros are dropped,
// zero (either sign) is "0". Ties round away from zero on the value's shortest decimal form. Non-finite
// values give "NaN", "INF" and "-INF".
std::string RealToText(double v, const FormatSettings& fs = DefaultFormat());

// The same notation with the shortest digits (at most 17) that read back through TextToReal to exactly v:
// 12345.6 is "1,23456E04", 0.1 is "0,1". Files, links between processors and OPC writes use it, so a value
// survives any number of saves and hand-overs; screens keep RealToText.
std::string RealToExactText(double v, const FormatSettings& fs = DefaultFormat());

// The same notation with at most `digits` significant digits (1 to 17): the model matrix writes 10, the
// model cell editor 15.
std::string RealToDigitsText(double v, int digits, const FormatSettings& fs = DefaultFormat());
// Every form below writes "NaN", "INF" and "-INF" for the values that are not finite numbers.

// The archive's cells: the general form with up to 15 significant digits (the shortest that reads
// back, or the value rounded to 15), fixed notation while the integer part has at most 15 digits and
// the magnitude is at least 0.00001, otherwise "1E-6", "-2,5E20"; no trailing zeros, "0" for zero
// of either sign.
void AppendArchiveReal(std::string& out, double value, char decimal);
std::string ArchiveRealText(double value, char decimal = ',');

// A table cell read by the import: the shortest digits that read back, "," as the decimal mark,
// fixed notation while the integer part has at most 15 digits and the magnitude is at least 0.00001
// ("12345,6", "0,1", "-3"), otherwise "1E20", "-2,5E-7"; "0" for zero.
std::string NumberCellText(double v);

// A simulator tag's value: up to 15 significant digits (the value rounded to 15), "," as the decimal
// mark, fixed notation while the magnitude is at least 0.0001 and the integer part has at most 15
// digits, otherwise "1,5E-05", "2E20"; "0" for zero.
std::string SimRealText(double value);

// Fixed notation with `decimals` decimals after rounding to at most 10 significant digits, halves
// away from zero on the value's shortest decimal form ("12,500", "-0,125"; "0,000" for a value that
// rounds to zero). A value of more than 10 integer digits takes the scientific form with 10
// significant digits and no trailing zeros ("1,23456789E10").
std::string FixedText(double v, int decimals = 3, const FormatSettings& fs = DefaultFormat());

// Decimal digits with "-" for a negative value.
std::string IntToText(long long v);

// Strict: an optional "-" and decimal digits within the 32-bit range; anything else throws
// ConversionError.
int32_t TextToInt(std::string_view text);

// Tolerant: collects digits, the first "," or "." as decimal mark and a leading "-"; "E"/"e" followed by
// an optional "-" and digits scales by a power of ten (later digits extend that exponent); every other
// character is dropped. No digits gives 0. Never fails and never gives inf or NaN: a magnitude beyond the
// double range gives the largest double of that sign, one below it gives 0.
double TextToReal(std::string_view text);
// Whether TextToReal reads the text as it is written, skipping nothing: blanks around an optional
// sign, digits with at most one "," or "." and an optional exponent ("E", an optional sign, digits),
// or the writer's "NaN", "INF" and "-INF". "7O" is not (read as 7); an empty text is.
bool IsPlainRealText(std::string_view text);

// Each number in its text form followed by one blank.
std::string RealListToText(std::span<const double> values, const FormatSettings& fs = DefaultFormat());
std::string RealListToExactText(std::span<const double> values, const FormatSettings& fs = DefaultFormat());
std::string IntListToText(std::span<const int32_t> values);

// Tolerant list reading: blanks (and tabs, line breaks) end a number; an empty piece or a lone "-" is
// skipped; every other piece is read as TextToReal reads it. Integers are rounded to the nearest,
// halves away from zero, and held within the 32-bit range.
std::vector<double> TextToRealList(std::string_view text);
std::vector<int32_t> TextToIntList(std::string_view text);

}  // namespace velmora
