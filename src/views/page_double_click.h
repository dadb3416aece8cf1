// What a double click on a row of a page's grid or on a model matrix cell opens: a node selected,
// the property page of a variable, or one of the dialogs, with the state it opens on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "views/console_view.h"
#include "views/ef_term_dialog.h"
#include "views/link_dialog.h"
#include "views/model_cell_editor.h"
#include "views/model_matrix.h"
#include "views/priority_dialog.h"
#include "views/property_page.h"
#include "views/server_dialog.h"
#include "views/watchdog_dialogs.h"

namespace velmora::views {

// The row selected a node; its page is in front.
struct NodeSelected {};

// The link dialog with the variable lists of the application's processors (by list position), so
// that choosing another source processor needs no records.
struct LinkDialogOpen {
  LinkDialog dialog;
  std::vector<std::vector<std::string>> sourceVariables;
};

using RowTarget = std::variant<std::monostate, NodeSelected, PropertyPage, TermDialog, ProcessorWatchdogDialog,
                               MVWatchdogDialog, ServerDialog, LinkDialogOpen>;

struct RowClick {
  std::uint64_t processor = 0;  // identity of the processor the target belongs to
  RowTarget target;
};

// A double click on data row `row` (0-based) of grid `grid` of the page in front, whose first cell
// read `rowName` when it was clicked:
// - overview, application page, the processor page's set grid: that node selected (DoubleClickRow);
// - the processor page's economic-function grids: the function named in the first cell selected;
// - the processor page's watchdog grids: the processor or MV watchdog dialog (Administrator only);
// - a variable row of a variable-set grid, the output or a term row of the economic-function page:
//   the variable's property page, which comes to the front;
// - a row of the economic-function page's "Модель" tab: the coefficient dialog of that term, the
//   last row the constant's;
// - the OPC view's server and link lists: the server and link dialogs (Administrator only).
// A row that now shows another element (its first cell differs) opens nothing.
RowClick DoubleClickGridRow(ConsoleView& view, TContext& ctx, const NodeTable& table, int grid, int row,
                            std::string_view rowName, Role role);

// The variable-set page's set when it holds the variable, else the first set that holds it; null
// when none does. The property page reads and saves the variable's modes against it.
const TVarSet* SetShowingVariable(const TContext& ctx, const TProcessor& proc, const TVar& var);

// The priority dialog a "priority" cell of the matrix opens, on model `model` of the processor;
// nothing for another click or a variable that is gone.
std::optional<PriorityDialog> OpenMatrixPriority(const TProcessor& proc, int model, const MatrixClick& click);

}  // namespace velmora::views
