// The model cell editor: opening on a cell, its buttons, and applying it to the same cell found again.
#include "views/model_cell_editor.h"

#include "control/model_cell.h"
#include "control/named_formula.h"
#include "history/audit_log.h"
#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/processor_vars.h"
#include "model/text_codec.h"

namespace velmora::views {
namespace {

std::string Exact(double v) { return RealToDigitsText(v, 15); }

// The model is found by its order, not its position, so a list changed since the editor opened
// still finds the same model or none.
TTuning* ModelByOrder(TProcessor& proc, std::int32_t order) {
  for (TTuning& t : proc.models)
    if (t.order == order) return &t;
  return nullptr;
}

// The model row (or column) whose variable has this Order, provided the variable still exists;
// 0 when there is none.
int IndexOfOrder(const TProcessor& proc, const std::vector<std::int32_t>& orders,
                 const std::vector<std::int32_t>& ids, int count, std::int32_t order) {
  // A variable no longer present gives number 0, and its row or column is treated as gone.
  const int number = VarNumberByOrder(proc, order);
  if (number == 0) return 0;
  // A slot matches only when both its stored Order and its stored variable number agree with the
  // variable's current number, so a slot left pointing at a renumbered variable is not taken.
  for (int i = 1; i <= count; ++i)
    if (i <= static_cast<int>(orders.size()) && orders[i - 1] == order &&
        i <= static_cast<int>(ids.size()) && ids[i - 1] == number)
      return i;
  return 0;
}

// The editor's cell found again: its model, 1-based row and column, or a fault text for the
// operator.
struct Located {
  TTuning* model = nullptr;
  int row = 0;
  int column = 0;
  std::string fault;
};

Located Locate(TProcessor& proc, const CellEditor& e) {
  Located at;
  at.model = ModelByOrder(proc, e.modelOrder);
  const std::string link = e.inputName + " -> " + e.outputName;
  if (!at.model) {
    at.fault = "Модель связи " + link + " больше не существует; изменения не применены.";
    return at;
  }
  // Rows are matched through the HV lists by the input's Order, columns through the VV lists by
  // the output's Order, both remembered when the editor opened.
  at.row = IndexOfOrder(proc, at.model->HVOrder, at.model->HVID, ModelRows(*at.model), e.inputOrder);
  at.column = IndexOfOrder(proc, at.model->VVOrder, at.model->VVID, ModelCols(*at.model), e.outputOrder);
  if (at.row == 0 || at.column == 0)
    at.fault = "Переменные связи " + link + " удалены из модели; изменения не применены.";
  return at;
}

}  // namespace

// CellKindOf and LinkKindOf map the four kinds to cell codes and back; None and every other code
// fall to kCellNoLink and None.
std::int32_t CellKindOf(LinkKind kind) {
  switch (kind) {
    case LinkKind::Equality:
      return kCellEquality;
    case LinkKind::Linear:
      return kCellLinear;
    case LinkKind::Algebraic:
      return kCellAlgebraic;
    case LinkKind::Transfer:
      return kCellTransfer;
    default:
      return kCellNoLink;
  }
}

LinkKind LinkKindOf(std::int32_t typ) {
  switch (typ) {
    case kCellEquality:
      return LinkKind::Equality;
    case kCellLinear:
      return LinkKind::Linear;
    case kCellAlgebraic:
      return LinkKind::Algebraic;
    case kCellTransfer:
      return LinkKind::Transfer;
    default:
      return LinkKind::None;
  }
}

std::string_view LinkKindCaption(LinkKind kind) {
  switch (kind) {
    case LinkKind::Equality:
      return "Равенство (=)";
    case LinkKind::Linear:
      return "Линейная ф-ия";
    case LinkKind::Algebraic:
      return "Алг. функция";
    case LinkKind::Transfer:
      return "Передаточная функция";
    default:
      return "Нет связи (удалить)";
  }
}

// Transfer and None have no one-line formula and get an empty text.
std::string_view LinkKindFormula(LinkKind kind) {
  switch (kind) {
    case LinkKind::Equality:
      return "Output = Input";
    case LinkKind::Linear:
      return "Output = K*Input+a";
    case LinkKind::Algebraic:
      return "Output = F(Input)";
    default:
      return "";
  }
}

// Opening uses the model, row and column positions directly; the later calls find the cell again
// by orders instead.
CellEditor OpenCellEditor(TProcessor& proc, int model, int row, int column) {
  CellEditor e;
  TTuning& t = proc.models[model];
  const TVar& in = proc.var(RowVar(t, row));
  const TVar& out = proc.var(ColVar(t, column));
  TTransferFunction& cell = t.cells.at(row, column);
  // An empty cell, or one with code 4, whose input is an MV gets its control flag set to 1 already
  // at opening.
  if ((cell.typ == kCellNoLink || cell.typ == 4) && in.role == kMV) t.Ctrl.at(row, column) = 1;
  e.processor = proc.id.value();
  e.modelOrder = t.order;
  e.inputOrder = in.Order;
  e.outputOrder = out.Order;
  e.inputName = in.name;
  e.outputName = out.name;
  e.title = "Параметры связи  " + in.name + " -> " + out.name;
  // The control check box is hidden for DV inputs.
  e.controlShown = in.role != kDV;
  e.kind = LinkKindOf(cell.typ);
  e.oldTyp = cell.typ;
  // Only Ctrl 1 shows as checked; 0 and 2 show unchecked.
  e.control = t.Ctrl.at(row, column) == 1;
  e.k = Exact(cell.k);
  e.c = Exact(cell.c);
  e.timeDelay = Exact(cell.timeDelay);
  e.expression = cell.expression.source;
  e.num = cell.num;
  e.denum = cell.denum;
  e.kFunction = cell.KFunction;
  return e;
}

// The input's name is appended at the end of the expression text.
void SubstituteInputName(CellEditor& editor) { editor.expression += editor.inputName; }

Outcome CheckCellExpression(TProcessor& proc, CellEditor& editor) {
  const Located at = Locate(proc, editor);
  if (!at.fault.empty()) return Outcome::Refused(at.fault);
  TTransferFunction& cell = at.model->cells.at(at.row, at.column);
  // The typed expression is written into the stored cell before the check, so it stays there
  // whatever the check reports.
  cell.expression.source = CutUtf8(editor.expression, kLongTextLength);
  ProcessorVars vars(proc);
  editor.checkResult = CheckExpression(cell.expression, vars);
  return Outcome::Done();
}

Outcome StoreKFunction(TProcessor& proc, CellEditor& editor, bool on) {
  const Located at = Locate(proc, editor);
  if (!at.fault.empty()) return Outcome::Refused(at.fault);
  // The flag is stored in the model right away, not at "Применить".
  at.model->cells.at(at.row, at.column).KFunction = on;
  editor.kFunction = on;
  return Outcome::Done();
}

Outcome ApplyCellEditor(TApp& app, TProcessor& proc, const CellEditor& e, Role role, TUserLog* log) {
  if (role != Role::Administrator) return Outcome::Refused("Изменять модель может только администратор.");
  const Located at = Locate(proc, e);
  if (!at.fault.empty()) return Outcome::Refused(at.fault);
  const std::int32_t typ = CellKindOf(e.kind);
  // The coefficient lists are read before anything is stored.
  if (typ == kCellTransfer) {
    // Both lists are checked for length and parsed before any field of the cell changes, so a bad
    // list leaves the model as it was.
    for (const auto& [caption, text] : {std::pair{"Коэффициенты числителя", &e.num},
                                        std::pair{"Коэффициенты знаменателя", &e.denum}}) {
      if (Utf8Length(*text) > kLongTextLength)
        return Outcome::Refused(std::string(caption) + ": текст длиннее 255 символов.");
      try {
        ParseNumberList(*text);
      } catch (const CellSetUpError& err) {
        return Outcome::Refused(std::string(caption) + ": " + err.what());
      }
    }
  }
  TTuning& t = *at.model;
  TTransferFunction& cell = t.cells.at(at.row, at.column);
  const std::int32_t old_typ = cell.typ;
  // Removal sets the type to none and the control flag to 0; the cell's other parameters stay
  // stored.
  if (typ == kCellNoLink) {
    cell.typ = kCellNoLink;
    t.Ctrl.at(at.row, at.column) = 0;
  } else {
    // The new parameters are set up on a copy: a cell that cannot be built is not stored, and the
    // editor stays open with the operator's input.
    TTransferFunction trial = cell;
    trial.inputOrder = e.inputOrder;
    trial.OutputOrder = e.outputOrder;
    trial.typ = typ;
    // Linear takes k and c; Transfer takes the lists, delay, flag and c, plus either the
    // expression or k depending on the flag; Algebraic takes the expression; Equality changes only
    // the orders and the type.
    if (typ == kCellLinear) {
      trial.k = TextToReal(e.k);
      trial.c = TextToReal(e.c);
    } else if (typ == kCellTransfer) {
      trial.num = e.num;
      trial.denum = e.denum;
      trial.timeDelay = TextToReal(e.timeDelay);
      trial.KFunction = e.kFunction;
      trial.c = TextToReal(e.c);
      if (e.kFunction)
        trial.expression.source = CutUtf8(e.expression, kLongTextLength);
      else
        trial.k = TextToReal(e.k);
    } else if (typ == kCellAlgebraic) {
      trial.expression.source = CutUtf8(e.expression, kLongTextLength);
    }
    ProcessorVars vars(proc);
    try {
      // The copy is built with the application's time step; a build error refuses the apply and
      // leaves the stored cell as it was.
      SetUpCell(trial, true, app.timeStep, vars);
    } catch (const CellSetUpError& err) {
      return Outcome::Refused(std::string("Передаточная функция не построена: ") + err.what());
    }
    cell = std::move(trial);
    // A link that is kept gets control 1 when checked and 2 when not; 0 is left for removed links.
    t.Ctrl.at(at.row, at.column) = e.control ? 1 : 2;
  }
  // Both flags are set after every applied change, removal included.
  app.NeedsInit = true;
  t.InitNeeded = true;
  // The audit entry holds the new and the old kind texts and the pair "input-->output".
  if (log)
    log->LogProcessorChange(log_event::ProcTunChanged, app.name, CellKindText(typ), CellKindText(old_typ),
                            e.inputName + "-->" + e.outputName, proc.name);
  return Outcome::Done();
}

}  // namespace velmora::views
