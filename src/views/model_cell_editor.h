// The model cell editor: the link from one model input to one output, opened from the model matrix,
// its "Подстановка имени Х" and "Проверка" buttons, and "OK", which applies it to that same cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora {
class TUserLog;
}

namespace velmora::views {

// The radio buttons in their order on the page.
enum class LinkKind { Equality, Linear, Algebraic, Transfer, None };
// The cell kind (typ) of a radio button: 3, 1, 5, 2, 0.
std::int32_t CellKindOf(LinkKind kind);
LinkKind LinkKindOf(std::int32_t typ);
// "Равенство (=)", "Линейная ф-ия", "Алг. функция", "Передаточная функция", "Нет связи (удалить)".
std::string_view LinkKindCaption(LinkKind kind);
// "Output = Input", "Output = K*Input+a", "Output = F(Input)", "", "".
std::string_view LinkKindFormula(LinkKind kind);

inline constexpr std::string_view kCheckNotDone = "Проверка не проведена";

// The cell as the editor holds it. The cell is named by its processor's identity, its model's
// order and the Orders of its input and output, so it is found again when applied.
struct CellEditor {
  std::uint64_t processor = 0;
  std::int32_t modelOrder = 0;
  std::int32_t inputOrder = 0;
  std::int32_t outputOrder = 0;
  std::string inputName;
  std::string outputName;
  std::string title;         // "Параметры связи  " + input + " -> " + output
  bool controlShown = true;  // "применить в управлении" is hidden for a DV input
  LinkKind kind = LinkKind::None;
  std::int32_t oldTyp = 0;
  bool control = false;      // "применить в управлении"
  std::string k, c, timeDelay, expression, num, denum;
  bool kFunction = false;    // "К - функция"
  std::string checkResult = std::string(kCheckNotDone);
};

// Opens the editor on model row `row`, column `column` of model `model` (1-based numbers). A cell
// of kind 0 whose input is an MV gets its Ctrl flag set to 1, as opening does.
CellEditor OpenCellEditor(TProcessor& proc, int model, int row, int column);

// "Подстановка имени Х": appends the input's name to the expression (or K) field.
void SubstituteInputName(CellEditor& editor);

// "Проверка": stores the field's text as the cell's expression at once and checks it; the result
// goes to editor.checkResult.
Outcome CheckCellExpression(TProcessor& proc, CellEditor& editor);
// Ticking or clearing "К - функция" stores KFunction at once.
Outcome StoreKFunction(TProcessor& proc, CellEditor& editor, bool on);

// "OK". Finds the cell again by the model's order and the Orders of both variables; refused with a
// message (nothing stored, nothing recorded) when the model, a variable or its row or column is
// gone, when the role is not Administrator, when a coefficient text cannot be read or when the cell
// cannot be set up with the new parameters ("Передаточная функция не построена: ..."). Otherwise
// stores the kind and its parameters, sets the cell up, sets the application's and the model's
// needs-initialisation flags and records ProcTunChanged input-->output with the old and new kind.
Outcome ApplyCellEditor(TApp& app, TProcessor& proc, const CellEditor& editor, Role role, TUserLog* log);

}  // namespace velmora::views
