// The model matrix of a processor: one row per model input, one column per output, the "priority"
// row and column, each cell's lines, colour and size, and where a double click leads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/processor_record.h"
#include "views/roles.h"

namespace velmora::views {

struct Rgb {
  std::uint8_t r = 255, g = 255, b = 255;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kMatrixWhite{255, 255, 255};
inline constexpr Rgb kControlLinkColour{128, 254, 120};
inline constexpr Rgb kPredictionLinkColour{254, 254, 120};
inline constexpr Rgb kPriorityColour{222, 220, 220};
inline constexpr int kMatrixCellSize = 110;     // row height and column width
inline constexpr int kMatrixHeaderHeight = 40;  // header row and "priority" row
inline constexpr int kMatrixPriorityWidth = 80;

// The header colour of a variable's role: POV 255,224,255; CV 224,255,224; MV 255,255,224;
// DV 224,224,255; anything else white.
Rgb RoleColour(std::uint8_t role);

// A cell's text: kind 1 "Gain;K=k;a=c;", kind 2 "W(s);K=k;NUM=..;DENUM=..;tau=..;" (with "K=F(x)"
// and c after the last ";" when K is a function), kind 3 "=;", kind 5 "Y=" + expression + ";",
// anything else empty. Numbers with up to 10 significant digits.
std::string MatrixCellText(const TTransferFunction& cell);
// The lines a cell text is drawn as: split at ";", the empty piece after a final ";" dropped.
std::vector<std::string> SplitCellLines(const std::string& text);

struct MatrixCell {
  std::vector<std::string> lines;
  Rgb colour = kMatrixWhite;
  bool header = false;  // drawn on one line, centred
  friend bool operator==(const MatrixCell&, const MatrixCell&) = default;
};

struct ModelMatrix {
  std::vector<std::string> models;  // "Текущая матрица управления": the processor's models by name
  int model = 0;                    // the model shown (1-based), 0 when the processor has none
  int inputs = 0;                   // model rows
  int outputs = 0;                  // model columns
  int rows = 0;                     // grid rows: header, inputs, "priority"
  int cols = 0;                     // grid columns: header, outputs, "priority"
  std::vector<MatrixCell> cells;    // rows x cols, row by row
  std::vector<int> rowHeights;
  std::vector<int> colWidths;

  const MatrixCell& at(int r, int c) const { return cells[static_cast<std::size_t>(r) * cols + c]; }
  friend bool operator==(const ModelMatrix&, const ModelMatrix&) = default;
};

// The matrix of model `model` of the processor (the first when 0 or out of range).
ModelMatrix BuildModelMatrix(const TProcessor& proc, int model);

// Where a double click on grid cell (r, c) leads.
enum class MatrixTarget { Nothing, CellEditor, InputPriority, OutputPriority };
struct MatrixClick {
  MatrixTarget target = MatrixTarget::Nothing;
  int row = 0;     // model row (input), 1-based
  int column = 0;  // model column (output), 1-based
};
// Only an Administrator opens anything; the header cells and the corner lead nowhere.
MatrixClick MatrixDoubleClick(const ModelMatrix& matrix, int r, int c, Role role);

}  // namespace velmora::views
