// Model cells: set-up from the engineer's texts, the per-cycle step and the questions a cell answers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "model/model_cell_record.h"
#include "model/var_lookup.h"

namespace velmora {

// A cell whose texts cannot form a filter; the cell has been left inert (zero coefficients,
// gain and state, so it carries only its offset c).
class CellSetUpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// At most this many numbers are kept from a coefficient text; the rest are ignored.
inline constexpr std::size_t kMaxListNumbers = 101;

// The display text of a kind ("Нет связи", "Лин.функция", "Передаточная функция", "Равенство",
// "Алг.функция"); empty for any other code.
std::string_view CellKindText(std::int32_t typ);

// Numbers of a coefficient text separated by blanks: digits, a leading "-", "." or "," as the
// decimal mark; other characters are ignored. Throws CellSetUpError for a token without digits
// (a lone "-" at the very end is skipped) or a number out of range.
std::vector<double> ParseNumberList(std::string_view text);

// Resolves inputID/outputID from the orders and prepares the cell for its kind. timeStep is the
// sampling period T. With initialising false a kind-2 cell only recomputes its coefficients.
// Throws CellSetUpError when a kind-2 cell cannot form a filter (the cell is then inert).
void SetUpCell(TTransferFunction& cell, bool initialising, double timeStep, VarLookup& vars);

// Advances the cell by one cycle with input x; returns and stores the output. Kinds 0 and 4
// return 0 and leave the output alone.
double StepCell(TTransferFunction& cell, double x, const VarLookup& vars);

// Steady-state gain, offset and steady-state output for input x.
double CellGain(const TTransferFunction& cell, const VarLookup& vars);
double CellOffset(const TTransferFunction& cell);
double CellSteadyOutput(const TTransferFunction& cell, double x, const VarLookup& vars);

// Kind 2 only: inputs to the input variable's CorrValue, outputs and the dead-time line to y.
void ResetCellState(TTransferFunction& cell, double y, const VarLookup& vars);

}  // namespace velmora
