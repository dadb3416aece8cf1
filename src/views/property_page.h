// The property page of one variable: its header boxes, five panels of attribute rows with their
// editors, and "Save", which checks every edited row before anything is stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/application_record.h"
#include "model/outcome.h"
#include "views/roles.h"

namespace velmora {
class TUserLog;
}

namespace velmora::views {

// What the "Значение" cell of a row opens.
enum class PanelEditor {
  None,               // read-only
  Text,               // free text
  Bool,               // "true", "false"
  LabMode,            // "AUTO", "MAN"
  Calibration,        // "Без калибровки", "По MinMax", "По среднему"
  OutputErrorAction,  // "Ignore", "ShedMV", "ShedOS", "ShedController"
};

// The list entries of an editor (empty for None and Text).
std::vector<std::string> PanelEditorItems(PanelEditor editor);
// The entry a list opens on for the cell's text; -1 when none fits.
int PanelEditorSelection(PanelEditor editor, std::string_view value);

struct PanelRow {
  std::string key;      // "Параметр"
  std::string caption;  // "Описание"
  std::string value;    // "Значение" as shown when the page opened
  PanelEditor editor = PanelEditor::None;
};

struct PropertyPanel {
  std::string title;
  std::vector<PanelRow> rows;
};

// The panel titles in order: "Обзор", "Проверка", "Тюнинг", "Калибровка", "Виртуальный анализатор".
const std::vector<std::string>& PanelTitles();

struct PropertyPage {
  std::uint64_t variable = 0;  // identity of the variable shown
  std::string name;            // "Имя переменной"
  std::string status;          // "Статус" (Russian form)
  std::string actMode;         // "Активный режим"
  std::vector<std::string> reqModeItems;  // "Active", "Inactive"
  int reqModeItem = -1;                   // the variable's ReqMode among them
  bool reqModeEnabled = true;             // not while the current set is Inactive
  std::vector<PropertyPanel> panels;      // only those shown for this variable
  // Why the page no longer follows its variable (its processor closed, the variable removed); empty
  // while it does. Such a page holds no panels: the console keeps showing the last ones.
  std::string gone{};
};

// The page of a variable; `set` is the current variable set (null when there is none).
PropertyPage BuildPropertyPage(const TVarSet* set, const TVar& var, Role role);

// The row of a panel that holds `key`; null when the page shows no such row.
const PanelRow* FindPanelRow(const PropertyPage& page, std::string_view key);

// What the operator left in the page: the "Значение" text of every row (same order as the page's
// panels and rows; a row the operator did not edit carries the page's text) and the requested-mode
// entry the operator chose (empty when none was).
struct PropertyEdits {
  std::vector<std::vector<std::string>> values;  // [panel][row]
  std::string reqMode;
};

// The texts as the page showed them: nothing edited.
PropertyEdits UneditedValues(const PropertyPage& page);

// "Save". Every row whose text differs from the shown one is checked first against a copy of the
// variable: when any row fails (a number its attribute cannot take, a text too long for its key),
// nothing is stored, nothing is recorded and the message names the row and the reason. Otherwise
// the edited rows whose text changes what the record holds are written with the text family, the
// requested mode is set, and PVAttributeChange "Изменены параметры переменной " + name is recorded
// when any row was written, "Запрашиваемый режим" old -> new when the mode changed; with nothing
// changed nothing is written or recorded (and the save counts as done). Rows left as shown are not
// written back, so the rounding of the shown text never reaches the record; an empty requested
// mode asks for none. An Operator's rows are read-only: an edit of them is refused.
Outcome SavePropertyPage(const TApp& app, const TProcessor& proc, const TVarSet* set, TVar& var,
                         const PropertyPage& page, const PropertyEdits& edits, Role role, TUserLog* log);

}  // namespace velmora::views
