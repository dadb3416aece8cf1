// Cells of the page grids: text forms of values and the look of a row by mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/format_settings.h"
#include "views/snapshot.h"

namespace velmora::views {

// "Нет" / "Да".
std::string YesNoText(bool value);

inline constexpr Colour kBlack = Colour::Rgb(0, 0, 0);
inline constexpr Colour kWhite = Colour::Rgb(255, 255, 255);

// A row of an element grid (applications, processors, sets): in colour mode and for an element in
// one of the three modes, every cell black on the mode's colour; otherwise left in the grid's look.
void PaintElementRow(std::vector<Cell>& row, bool colour_mode, std::uint8_t mode);

}  // namespace velmora::views
