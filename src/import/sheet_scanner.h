// A one-pass scanner of a worksheet's XML: the cells of its rows and its merged areas, without
// building a document tree (a sheet of a million cells would need hundreds of megabytes).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velmora {

// One <c> element as the scanner found it. Texts are decoded (entities, character references).
struct ScannedCell {
  int row = 0;             // from the cell's or the row's reference, else the next one
  int col = 0;             // from the cell's reference, else the one after the previous cell
  std::string_view type;   // the "t" attribute
  int style = 0;           // the "s" attribute
  bool hasValue = false;   // it has a <v> or an <is>
  std::string value;       // the text of <v>
  std::string inlineText;  // the runs of <is>, without phonetic runs
};

// Calls `cell` for every cell of sheetData in document order and `merge` with the "ref" of every
// mergeCell. Element names may carry any namespace prefix. Throws std::runtime_error with the byte
// offset when a tag or a comment does not end, or the text ends inside sheetData. `stop` is called every few thousand rows.
void ScanSheet(std::string_view xml, const std::function<void(ScannedCell&)>& cell,
               const std::function<void(std::string_view ref)>& merge, const std::function<void()>& stop);

// "AB12" -> column 28, row 12; false when it is not a cell reference within a worksheet's bounds.
bool ParseCellRef(std::string_view ref, int& row, int& col);

}  // namespace velmora
