// Cells of the page grids: text forms of values and the look of a row by mode.
#include "views/cells.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmora::views {
std::string YesNoText(bool value) { return value ? "Да" : "Нет"; }

void PaintElementRow(std::vector<Cell>& row, bool colour_mode, std::uint8_t mode) {
  const Colour background = colour_mode ? ModeColour(mode) : Colour{};
  if (background.none) return;
  for (Cell& c : row) {
    c.background = background;
    c.foreground = kBlack;
  }
}

}  // namespace velmora::views
