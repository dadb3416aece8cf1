// The property page of a variable and its "Save", which stores all edited rows or none.
#include "views/property_page.h"

#include <array>
#include <optional>

#include "history/audit_log.h"
#include "model/coded_values.h"
#include "model/errors.h"
#include "model/number_text.h"
#include "model/text_codec.h"
#include "views/operator_edits.h"

namespace velmora::views {
namespace {

// One panel of the property page: its title and the catalogue keys it lists, in display order.
struct PanelKeys {
  std::string_view title;
  std::vector<std::string_view> keys;
};

// The five panels in page order, built once as a function-local static. PanelShown refers to them
// by position, so index 3 is the calibration panel and index 4 the lab panel.
const std::array<PanelKeys, 5>& Panels() {
  static const std::array<PanelKeys, 5> panels = {{
      {"Обзор",
       {"name", "role", "ProcValue", "ProcAverage", "CalcValue", "CorrValue", "HealthStatus", "ValueStatus",
        "varStatus", "SSvalue", "ActMode", "tr", "RemoteLocalStatus"}},
      {"Проверка",
       {"ValidHL", "ValidLL", "AlarmH", "AlarmL", "timeLimit", "timeLimitLeft", "EventType", "OutputError",
        "OutputErrorAction", "deviationHi", "deviationLow", "validateTime"}},
      {"Тюнинг",
       {"LimitMin", "LimitMax", "TimeFilter", "HLcontrol", "LLcontrol", "averageTime", "Kalman", "MaxMoveUp",
        "MaxMoveDown", "MinMove", "MoveControl"}},
      {"Калибровка",
       {"predictionError", "predictionRaw", "innovation", "CalibrationMaxLimit", "CalibrationStatus",
        "calibrationHiLimit", "calibrationLoLimit", "calibrationHiLimitAction", "calibrationLoLimitAction",
        "maxInnovationSize"}},
      {"Виртуальный анализатор",
       {"LabMode", "LabPeriod", "LabLeft", "LabLastValue", "LabTime", "LabHiLimit", "LabLoLimit", "LabValue",
        "LabValidationStatus", "LabUpdateTime"}},
  }};
  return panels;
}

// The position in this list is the stored CalibrationStatus code. For example, "По MinMax" is code
// 1. ShownText and StoredText convert in each direction by this index.
const std::vector<std::string> kCalibrationItems = {"Без калибровки", "По MinMax", "По среднему"};

// Matches keys case-insensitively over ASCII, so "labmode" finds "LabMode".
bool SameKey(std::string_view a, std::string_view b) { return LowerAscii(a) == LowerAscii(b); }

// A row is editable only when the catalogue marks it with access 'a' and the role is
// Administrator. The three named keys are tested before the type, so they get their list editors
// instead of the generic editor for their type.
PanelEditor EditorOf(const CatalogueRow& row, Role role) {
  if (row.Access != 'a' || role != Role::Administrator) return PanelEditor::None;
  if (SameKey(row.Key, "LabMode")) return PanelEditor::LabMode;
  if (SameKey(row.Key, "CalibrationStatus")) return PanelEditor::Calibration;
  if (SameKey(row.Key, "OutputErrorAction")) return PanelEditor::OutputErrorAction;
  if (row.Type == "b") return PanelEditor::Bool;
  if (row.Type == "r" || row.Type == "i" || row.Type == "s") return PanelEditor::Text;
  return PanelEditor::None;  // other coded attributes (role ...) have no editor
}

// The text a row shows: the attribute's text, the calibration method by its name.
std::string ShownText(const TVar& var, const CatalogueRow& row) {
  // A code outside the list, such as 3, falls back to the generic attribute text instead of
  // indexing past the end.
  if (SameKey(row.Key, "CalibrationStatus") && var.CalibrationStatus < kCalibrationItems.size())
    return kCalibrationItems[var.CalibrationStatus];
  return GetAttrText(var, row.Key);
}

// The text the attribute is set from: the calibration method's name becomes its code.
std::string StoredText(std::string_view key, const std::string& text) {
  // An exact match on a list name yields its index as text, so "По среднему" becomes "2". Any
  // other text, including a code typed as a digit, passes through unchanged.
  if (SameKey(key, "CalibrationStatus"))
    for (std::size_t i = 0; i < kCalibrationItems.size(); ++i)
      if (text == kCalibrationItems[i]) return std::to_string(i);
  return text;
}

// Longest text of the text attributes, in characters; 0 for the others.
std::size_t TextLimit(std::string_view key) {
  // name, unitstr, LabTime and LabUpdateTime are limited to kNameLength, and comment to
  // kLongTextLength.
  for (std::string_view k : {"name", "unitstr", "LabTime", "LabUpdateTime"})
    if (SameKey(key, k)) return kNameLength;
  if (SameKey(key, "comment")) return kLongTextLength;
  return 0;
}

// The calibration panel appears only for CVs and the virtual-analyser panel only for lab
// variables. The first three panels are always shown.
bool PanelShown(std::size_t panel, const TVar& var) {
  if (panel == 3) return var.role == kCV;
  if (panel == 4) return var.io == kKindLab;
  return true;
}

// Why the text cannot be stored into the row's attribute; empty when it can.
std::string RowFault(const TVar& var, const PanelRow& row, const std::string& text) {
  // Length is counted in UTF-8 characters, not bytes, so Cyrillic text gets the same limit as
  // Latin text.
  if (const std::size_t limit = TextLimit(row.key)) {
    if (Utf8Length(text) > limit)
      return "текст длиннее " + std::to_string(limit) + " символов";
    // Only the name may not be empty; the other length-limited keys accept an empty text.
    if (SameKey(row.key, "name") && text.empty()) return "имя не может быть пустым";
  }
  const CatalogueRow* cat = FindCatalogueRow(row.key);
  // Integer attributes are parsed first, so a non-integer text gets the integer message before the
  // general conversion check below.
  if (cat && cat->Type == "i") {
    try {
      TextToInt(text);
    } catch (const ConversionError&) {
      return "«" + text + "» не является целым числом";
    }
  }
  // The general check writes into a copy, so a failing conversion leaves var as it was.
  TVar trial = var;
  try {
    SetAttrText(trial, row.key, StoredText(row.key, text));
  } catch (const ConversionError&) {
    return "«" + text + "» не является допустимым значением";
  }
  return {};
}

}  // namespace

std::vector<std::string> PanelEditorItems(PanelEditor editor) {
  switch (editor) {
    case PanelEditor::Bool:
      return {"true", "false"};
    case PanelEditor::LabMode:
      return {"AUTO", "MAN"};
    case PanelEditor::Calibration:
      return kCalibrationItems;
    case PanelEditor::OutputErrorAction:
      return {"Ignore", "ShedMV", "ShedOS", "ShedController"};
    default:
      return {};
  }
}

// LabMode compares the ASCII lowercase of the value: "man" or "MAN" opens on 1, and any other
// value, including empty, opens on 0. The other lists compare case-insensitively in UTF-8.
int PanelEditorSelection(PanelEditor editor, std::string_view value) {
  if (editor == PanelEditor::LabMode) return LowerAscii(value) == "man" ? 1 : 0;
  const auto items = PanelEditorItems(editor);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (LowerUtf8(items[i]) == LowerUtf8(value)) return static_cast<int>(i);
  return -1;
}

// Built once from Panels(), so the titles follow the panel table's order.
const std::vector<std::string>& PanelTitles() {
  static const std::vector<std::string> titles = [] {
    std::vector<std::string> t;
    for (const auto& p : Panels()) t.emplace_back(p.title);
    return t;
  }();
  return titles;
}

// Panels hidden by PanelShown are skipped, so page.panels can hold fewer than five and its indices
// may not match the positions in Panels(). A row is also dropped when its key is not in the
// catalogue or PanelShowsRow rejects it for the variable's role.
PropertyPage BuildPropertyPage(const TVarSet* set, const TVar& var, Role role) {
  PropertyPage page;
  page.variable = var.id.value();
  page.name = var.name;
  page.status = VarStatusText(var.varStatus);
  page.actMode = ModeText(var.ActMode);
  page.reqModeItems = SetOrVariableModeItems();
  page.reqModeItem = SelectedModeItem(page.reqModeItems, var.ReqMode);
  // Requested mode stays editable unless a current set exists and is Inactive; with no set it is
  // enabled.
  page.reqModeEnabled = !(set && set->ActMode == kModeInactive);
  for (std::size_t p = 0; p < Panels().size(); ++p) {
    if (!PanelShown(p, var)) continue;
    PropertyPanel panel{std::string(Panels()[p].title), {}};
    for (std::string_view key : Panels()[p].keys) {
      const CatalogueRow* row = FindCatalogueRow(key);
      if (!row || !PanelShowsRow(*row, var.role)) continue;
      panel.rows.push_back({std::string(row->Key), std::string(row->Caption), ShownText(var, *row),
                            EditorOf(*row, role)});
    }
    page.panels.push_back(std::move(panel));
  }
  return page;
}

const PanelRow* FindPanelRow(const PropertyPage& page, std::string_view key) {
  for (const auto& panel : page.panels)
    for (const auto& row : panel.rows)
      if (SameKey(row.key, key)) return &row;
  return nullptr;
}

// Produces the [panel][row] shape that SavePropertyPage reads, holding every row's shown text.
// Saving it therefore finds no edited row.
PropertyEdits UneditedValues(const PropertyPage& page) {
  PropertyEdits edits;
  for (const auto& panel : page.panels) {
    edits.values.emplace_back();
    for (const auto& row : panel.rows) edits.values.back().push_back(row.value);
  }
  // reqMode stays empty when the variable's mode matched no item, and Save reads an empty reqMode
  // as no mode request.
  if (page.reqModeItem >= 0) edits.reqMode = page.reqModeItems[page.reqModeItem];
  return edits;
}

// Works in two passes. The first collects changes without touching var and returns on the first
// refusal; only then does the second write the changes and record them.
Outcome SavePropertyPage(const TApp& app, const TProcessor& proc, const TVarSet* set, TVar& var,
                         const PropertyPage& page, const PropertyEdits& edits, Role role, TUserLog* log) {
  // The id check refuses a page that was built for a different variable than the one passed in.
  if (var.id.value() != page.variable) return Outcome::Refused("Переменная больше не существует.");
  // Every edited row is checked before anything is written.
  struct Change {
    const PanelRow* row;
    std::string text;
  };
  std::vector<Change> changes;
  for (std::size_t p = 0; p < page.panels.size(); ++p)
    for (std::size_t r = 0; r < page.panels[p].rows.size(); ++r) {
      const PanelRow& row = page.panels[p].rows[r];
      // When the edits table is shorter than the page, the missing rows count as unedited.
      const std::string& text =
          p < edits.values.size() && r < edits.values[p].size() ? edits.values[p][r] : row.value;
      // Unchanged rows are skipped, so the display form of a value is never written back.
      if (text == row.value) continue;
      const std::string where = "Параметр " + row.key + " (" + row.caption + "): ";
      // The role is checked again: it may have changed since the page opened.
      if (row.editor == PanelEditor::None || role != Role::Administrator)
        return Outcome::Refused(where + "значение только для чтения");
      if (std::string fault = RowFault(var, row, text); !fault.empty())
        return Outcome::Refused(where + fault);
      // A text that reads back to what the record holds changes nothing (the page may be a frame
      // behind the record, or the operator typed the stored value in another form).
      TVar trial = var;
      SetAttrText(trial, row.key, StoredText(row.key, text));
      if (GetAttrText(trial, row.key) == GetAttrText(var, row.key)) continue;
      // The row pointer refers into page, which stays alive for the whole call.
      changes.push_back({&row, text});
    }
  std::optional<std::uint8_t> mode;
  if (!edits.reqMode.empty()) {
    // ModeOfItem gives nothing for an unknown entry, and that is refused.
    mode = ModeOfItem(edits.reqMode);
    if (!mode) return Outcome::Refused("Запрашиваемый режим: неизвестный режим «" + edits.reqMode + "»");
    // A mode equal to the current one passes even while the set is inactive.
    if (*mode != var.ReqMode && !page.reqModeEnabled)
      return Outcome::Refused("Запрашиваемый режим: набор переменных неактивен");
    if (*mode != var.ReqMode && set && set->ActMode == kModeInactive)
      return Outcome::Refused("Запрашиваемый режим: набор переменных неактивен");
  }
  const bool mode_changes = mode && *mode != var.ReqMode;
  // Nothing to store: nothing is written and nothing recorded.
  if (changes.empty() && !mode_changes) return Outcome::Done();
  // Writes follow page order. Each text has already been converted once on a copy of var above.
  for (const Change& c : changes) SetAttrText(var, c.row->key, StoredText(c.row->key, c.text));
  // The old mode text is captured before ReqMode is overwritten, for the log entry.
  const std::string old_mode = ModeText(var.ReqMode);
  if (mode) var.ReqMode = *mode;
  // The log is optional: with a null log the changes are still stored.
  if (log) {
    // All attribute rows together produce one entry; a mode change produces a separate one.
    if (!changes.empty()) log->LogVariableEdited(log_event::PVAttributeChange, app.name, var.name, proc.name);
    if (mode_changes)
      log->LogVariableChange(log_event::PVAttributeChange, app.name, ModeText(*mode), old_mode,
                             "Запрашиваемый режим", var.name, proc.name);
  }
  return Outcome::Done();
}

}  // namespace velmora::views
