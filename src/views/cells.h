// Cells of the page grids: text forms of values and the look of a row by mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/format_settings.h"
#include "views/snapshot.h"

namespace velmora::views {

// Fixed notation with `decimals` decimals after rounding to at most 10 significant digits, halves
// away from zero on the value's shortest decimal form ("12,500", "-0,125"; "0,000" for a value that
// rounds to zero). A value of more than 10 integer digits takes the scientific form with 10
// significant digits and no trailing zeros ("1,23456789E10"); non-finite values give "NaN", "INF",
// "-INF".
std::string FixedText(double v, int decimals = 3, const FormatSettings& fs = DefaultFormat());

// "Нет" / "Да".
std::string YesNoText(bool value);

inline constexpr Colour kBlack = Colour::Rgb(0, 0, 0);
inline constexpr Colour kWhite = Colour::Rgb(255, 255, 255);

// A row of an element grid (applications, processors, sets): in colour mode and for an element in
// one of the three modes, every cell black on the mode's colour; otherwise left in the grid's look.
void PaintElementRow(std::vector<Cell>& row, bool colour_mode, std::uint8_t mode);

}  // namespace velmora::views
