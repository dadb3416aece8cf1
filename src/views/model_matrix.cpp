// The model matrix snapshot: cell texts, colours, sizes and double-click targets.
#include "views/model_matrix.h"

#include "model/coded_values.h"
#include "model/number_text.h"

namespace velmora::views {
namespace {

// Every number in a cell text goes through this one formatter, so the Gain and W(s) texts show the
// same precision.
std::string Num(double v) { return RealToDigitsText(v, 10); }

// A header cell always holds exactly one line, even for an empty caption (one empty line);
// SplitCellLines of an empty text gives no lines at all.
MatrixCell Header(std::string text, Rgb colour) { return {{std::move(text)}, colour, true}; }

}  // namespace

Rgb RoleColour(std::uint8_t role) {
  switch (role) {
    case kPOV:
      return {255, 224, 255};
    case kCV:
      return {224, 255, 224};
    case kMV:
      return {255, 255, 224};
    case kDV:
      return {224, 224, 255};
    default:
      return kMatrixWhite;
  }
}

// With KFunction set, the K line reads "K=F(x)" and c is added after the final ";" without a
// terminator. SplitCellLines then draws it as its own last line: for NUM "1" and DENUM "s+1" the
// lines are W(s), K=F(x), NUM=1, DENUM=s+1, tau=…, then c.
std::string MatrixCellText(const TTransferFunction& cell) {
  switch (cell.typ) {
    case kCellLinear:
      return "Gain;K=" + Num(cell.k) + ";a=" + Num(cell.c) + ";";
    case kCellTransfer: {
      std::string text = cell.KFunction ? "W(s);K=F(x);" : "W(s);K=" + Num(cell.k) + ";";
      text += "NUM=" + cell.num + ";DENUM=" + cell.denum + ";tau=" + Num(cell.timeDelay) + ";";
      if (cell.KFunction) text += Num(cell.c);
      return text;
    }
    case kCellEquality:
      return "=;";
    case kCellAlgebraic:
      return "Y=" + cell.expression.source + ";";
    default:
      return {};
  }
}

// Each ";" closes a line, and a trailing ";" leaves nothing after it. "=;" gives {"="}, "a;;b"
// gives {"a", "", "b"} (the middle empty piece stays), a text with no ";" gives itself as one
// line, and "" gives none.
std::vector<std::string> SplitCellLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(';', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// With no models, only the empty name list comes back: model 0 and no grid, so MatrixDoubleClick
// opens nothing. A model number out of range falls back to model 1.
ModelMatrix BuildModelMatrix(const TProcessor& proc, int model) {
  ModelMatrix m;
  for (const TTuning& t : proc.models) m.models.push_back(t.name);
  if (proc.models.empty()) return m;
  m.model = proc.models.valid(model) ? model : 1;
  const TTuning& t = proc.models[m.model];
  m.inputs = ModelRows(t);
  m.outputs = ModelCols(t);
  // Two extra rows and columns hold the headers and "priority". For example, 3 inputs and 2
  // outputs give a 5 x 4 grid of 20 cells.
  m.rows = m.inputs + 2;
  m.cols = m.outputs + 2;
  m.cells.resize(static_cast<std::size_t>(m.rows) * m.cols);
  // Row-major indexing, matching ModelMatrix::at, so cells must already be sized rows*cols.
  auto cell = [&](int r, int c) -> MatrixCell& { return m.cells[static_cast<std::size_t>(r) * m.cols + c]; };
  // A variable that is not found gives an empty caption on a white header instead of failing.
  auto var = [&](int n) -> const TVar* { return proc.vars.find(n); };
  cell(0, 0) = Header("", kMatrixWhite);
  cell(0, m.cols - 1) = Header("priority", kPriorityColour);
  cell(m.rows - 1, 0) = Header("priority", kPriorityColour);
  cell(m.rows - 1, m.cols - 1) = Header("", kPriorityColour);
  for (int k = 1; k <= m.outputs; ++k) {
    const TVar* v = var(ColVar(t, k));
    cell(0, k) = Header(v ? v->name : "", v ? RoleColour(v->role) : kMatrixWhite);
    cell(m.rows - 1, k) = Header(v ? std::to_string(v->priority) : "", kPriorityColour);
  }
  for (int j = 1; j <= m.inputs; ++j) {
    const TVar* v = var(RowVar(t, j));
    cell(j, 0) = Header(v ? v->name : "", v ? RoleColour(v->role) : kMatrixWhite);
    cell(j, m.cols - 1) = Header(v ? std::to_string(v->priority) : "", kPriorityColour);
    for (int k = 1; k <= m.outputs; ++k) {
      // A Ctrl flag of 0 is white and 1 is the control-link colour. Any other value takes the
      // prediction colour.
      const std::uint8_t flag = t.Ctrl.at(j, k);
      cell(j, k) = {SplitCellLines(MatrixCellText(t.cells.at(j, k))),
                    flag == 0 ? kMatrixWhite : flag == 1 ? kControlLinkColour : kPredictionLinkColour, false};
    }
  }
  // The header row and the "priority" row are 40 high. Only the last column is narrowed to 80; the
  // first keeps 110.
  m.rowHeights.assign(m.rows, kMatrixCellSize);
  m.rowHeights.front() = m.rowHeights.back() = kMatrixHeaderHeight;
  m.colWidths.assign(m.cols, kMatrixCellSize);
  m.colWidths.back() = kMatrixPriorityWidth;
  return m;
}

// Grid row j for 1..inputs and grid column k for 1..outputs are the model row and column numbers
// themselves, because the header sits at index 0. The bottom-right corner matches neither range,
// so it leads nowhere.
MatrixClick MatrixDoubleClick(const ModelMatrix& m, int r, int c, Role role) {
  if (role != Role::Administrator || m.model == 0) return {};
  const bool input_row = r >= 1 && r <= m.inputs;
  const bool output_col = c >= 1 && c <= m.outputs;
  if (input_row && output_col) return {MatrixTarget::CellEditor, r, c};
  if (input_row && c == m.cols - 1) return {MatrixTarget::InputPriority, r, 0};
  if (output_col && r == m.rows - 1) return {MatrixTarget::OutputPriority, 0, c};
  return {};
}

}  // namespace velmora::views
