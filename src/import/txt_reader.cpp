// Text tables: encoding, lines, blank-separated cells.
#include "import/txt_reader.h"

#include <vector>

#include "import/cell_text.h"
#include "import/file_bytes.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The cells of one line (without its line break).
template <class Sink>
void SplitLine(std::string_view line, Sink&& sink) {
  // The pieces are views into `line`, so they stay valid only while the text behind it lives; the
  // sink must copy whatever it keeps.
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) pieces.push_back(line.substr(start, i - start));
  }
  // Only one trailing "-" is dropped: the line "a - -" yields the cells "a" and "-".
  if (!pieces.empty() && pieces.back() == "-") pieces.pop_back();
  sink(pieces);
}

// Returns the line starting at pos without its "\n" or a "\r" before it, and moves pos past the
// break. A last line with no break runs to the end of the text, and pos becomes text.size().
std::string_view NextLine(std::string_view text, std::size_t& pos) {
  const std::size_t end = text.find('\n', pos);
  std::string_view line =
      text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  pos = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

TableData ReadTxtBytes(std::string_view bytes, const std::string& name, ReadControl& control) {
  std::string converted;
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // `converted` owns the converted bytes, so `text` can point at them for the rest of the
  // function.
  if (!IsValidUtf8(text)) {
    converted = Cp1251ToUtf8(text);
    text = converted;
  }
  control.Step(0, 1);

  // First pass: the size, so the bound is checked before anything is held.
  std::uint64_t rows = 0, cols = 0, line_no = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::string_view line = NextLine(text, pos);
    ++line_no;
    SplitLine(line, [&](const std::vector<std::string_view>& cells) {
      if (cells.empty()) return;
      // rows ends as the number of the last line that has a cell, so blank lines inside the table
      // stay as empty rows and blank lines after it add none. The lines "a", "", "b c", "" give 3
      // rows and 2 columns.
      rows = line_no;
      if (cells.size() > cols) cols = cells.size();
    });
    // This pass polls for a stop every 16384 lines and reports no progress.
    if ((line_no & 0x3FFF) == 0) control.CheckStop();
  }
  CheckCellCount(name, rows, cols, control.limits);

  TableData table;
  table.Resize(static_cast<int>(rows), static_cast<int>(cols));
  std::size_t pos = 0;
  // The second pass splits the same lines in the same order, so line r fills row r; a blank line
  // leaves its row empty.
  for (int r = 1; r <= table.rows; ++r) {
    SplitLine(NextLine(text, pos), [&](const std::vector<std::string_view>& cells) {
      for (std::size_t c = 0; c < cells.size(); ++c)
        table.Cell(r, static_cast<int>(c) + 1) = CleanCellText(cells[c], kTokenLimit);
    });
    // Progress is the share of bytes consumed, reported every 256 rows.
    if ((r & 0xFF) == 0) control.Step(pos, text.size());
  }
  control.Step(1, 1);
  return table;
}

TableData ReadTxtTable(const std::filesystem::path& file, ReadControl& control) {
  return ReadTxtBytes(ReadFileBytes(file, control.limits), file.string(), control);
}

}  // namespace velmora
