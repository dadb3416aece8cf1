// Tests of the property page: panels and rows by role, kind and access, the editors, and "Save",
// which stores every edited row or none.
#include "views/property_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "history/audit_log.h"
#include "support/audited_folder.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;
using testing_views::TwoProcessorApp;

// Builds a variable's property page and saves its edits, with an audit log from `AuditedFolder`
// for the entries a save writes. The page's panels and rows depend on the variable's role and kind
// and on the viewer's role. `BuildPropertyPage` gives the rows, and `UneditedValues` gives
// matching edit texts indexed by panel and row. `SavePropertyPage` parses every row and the
// requested mode against the record as it is when the save runs. It writes nothing if any row
// fails or the role may not edit. A row counts as changed only if its value differs from both the
// page's shown text and the record.
class PropertyPageTest : public TwoProcessorApp, protected test::AuditedFolder {
 protected:
  // Every variable made here is called TI101, and it is of kind B unless another kind is given.
  TVar& Make(uint8_t role, uint8_t kind = kKindB) {
    TVar& v = p1->var(Var(role));
    v.io = kind;
    v.name = "TI101";
    return v;
  }
  static std::vector<std::string> Titles(const PropertyPage& page) {
    std::vector<std::string> out;
    for (const auto& p : page.panels) out.push_back(p.title);
    return out;
  }
  // The edits with the row of `key` set to `text`.
  static PropertyEdits With(const PropertyPage& page, PropertyEdits edits, std::string_view key, std::string text) {
    // Assumes `edits.values` has the same panel and row shape as `page`, as `UneditedValues` gives
    // it. Every row with the key is set.
    for (std::size_t p = 0; p < page.panels.size(); ++p)
      for (std::size_t r = 0; r < page.panels[p].rows.size(); ++r)
        if (page.panels[p].rows[r].key == key) edits.values[p][r] = std::move(text);
    return edits;
  }
};

TEST_F(PropertyPageTest, PanelsAndRowsFollowRoleKindAndCatalogue) {
  const PropertyPage pov = BuildPropertyPage(nullptr, Make(kPOV), Role::Administrator);
  EXPECT_EQ(Titles(pov), (std::vector<std::string>{"Обзор", "Проверка", "Тюнинг"}));
  // Every row shown for a POV is a catalogue row of role class 6.
  for (const auto& panel : pov.panels)
    for (const auto& row : panel.rows) EXPECT_EQ(FindCatalogueRow(row.key)->RoleClass, 6) << row.key;

  const PropertyPage lab_cv = BuildPropertyPage(nullptr, Make(kCV, kKindLab), Role::Administrator);
  // A lab-kind CV is the one case here that shows every panel.
  EXPECT_EQ(Titles(lab_cv), PanelTitles());
  const PropertyPage mv = BuildPropertyPage(nullptr, Make(kMV), Role::Administrator);
  EXPECT_EQ(mv.panels.size(), 3u) << "no calibration for an MV, no analyser for a B kind";
  EXPECT_NE(FindPanelRow(mv, "MaxMoveUp"), nullptr);
  EXPECT_EQ(FindPanelRow(lab_cv, "MaxMoveUp"), nullptr) << "class 0 is the MV's";
  ASSERT_NE(FindPanelRow(lab_cv, "name"), nullptr);
  EXPECT_EQ(FindPanelRow(lab_cv, "name")->caption, "Имя переменной");
  EXPECT_EQ(FindPanelRow(lab_cv, "name")->value, "TI101");
}

TEST_F(PropertyPageTest, EditorKindsAndTheirLists) {
  TVar& cv = Make(kCV, kKindLab);
  cv.LabMode = false;
  cv.CalibrationStatus = 1;
  const PropertyPage page = BuildPropertyPage(nullptr, cv, Role::Administrator);
  struct Case {
    std::string_view key;
    PanelEditor editor;
    int selected;
  };
  // A selection of -1 marks a row with no list to select from. LabMode false selects entry 1, as
  // "Man" does. CalibrationStatus 1 selects the second calibration entry.
  for (const Case& c : {Case{"name", PanelEditor::Text, -1}, Case{"LimitMin", PanelEditor::Text, -1},
                        Case{"role", PanelEditor::None, -1}, Case{"LabUpdateTime", PanelEditor::None, -1},
                        Case{"HLcontrol", PanelEditor::Bool, 1}, Case{"LabMode", PanelEditor::LabMode, 1},
                        Case{"CalibrationStatus", PanelEditor::Calibration, 1}}) {
    const PanelRow* row = FindPanelRow(page, c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->editor, c.editor) << c.key;
    if (c.selected >= 0) {
      EXPECT_EQ(PanelEditorSelection(row->editor, row->value), c.selected) << c.key;
    }
  }
  EXPECT_EQ(PanelEditorItems(PanelEditor::Calibration),
            (std::vector<std::string>{"Без калибровки", "По MinMax", "По среднему"}));
  EXPECT_EQ(PanelEditorItems(PanelEditor::OutputErrorAction),
            (std::vector<std::string>{"Ignore", "ShedMV", "ShedOS", "ShedController"}));
  EXPECT_EQ(PanelEditorSelection(PanelEditor::LabMode, "Man"), 1);
  // A text matching no entry selects entry 0.
  EXPECT_EQ(PanelEditorSelection(PanelEditor::LabMode, "whatever"), 0);

  const PropertyPage op = BuildPropertyPage(nullptr, cv, Role::Operator);
  // An Operator's page has no editors on any row.
  for (const auto& panel : op.panels)
    for (const auto& row : panel.rows) EXPECT_EQ(row.editor, PanelEditor::None) << row.key;
}

TEST_F(PropertyPageTest, SaveStoresEditedRowsAndRecordsAModeChangeTwice) {
  TVar& cv = Make(kCV);
  cv.LimitMin = 12.3456;  // shown as 12,35: a row left alone must keep the full value
  cv.ReqMode = kModeActive;
  const PropertyPage page = BuildPropertyPage(nullptr, cv, Role::Administrator);
  // Only LimitMax and calibration are edited; every other row keeps its unedited text.
  PropertyEdits edits = With(page, UneditedValues(page), "LimitMax", "80,5");
  edits = With(page, edits, "CalibrationStatus", "По MinMax");
  edits.reqMode = "Inactive";
  const Outcome out = SavePropertyPage(*app, *p1, nullptr, cv, page, edits, Role::Administrator, &log_);
  ASSERT_TRUE(out.ok()) << out.text;
  EXPECT_DOUBLE_EQ(cv.LimitMax, 80.5);
  EXPECT_DOUBLE_EQ(cv.LimitMin, 12.3456);
  EXPECT_EQ(cv.CalibrationStatus, 1);
  EXPECT_EQ(cv.ReqMode, kModeInactive);
  // One entry is for the attribute change and one for the changed mode. The last event recorded is
  // the requested mode.
  ASSERT_EQ(log_.Rows().size(), 2u);
  EXPECT_EQ(log_.Rows()[0].type, "PVAttributeChange");
  EXPECT_EQ(log_.Rows()[1].message, "Изменены параметры переменной TI101");
  EXPECT_EQ(log_.Event().Name, "Запрашиваемый режим");

  // Without a mode change: one entry.
  const PropertyPage again = BuildPropertyPage(nullptr, cv, Role::Administrator);
  ASSERT_TRUE(SavePropertyPage(*app, *p1, nullptr, cv, again,
                               With(again, UneditedValues(again), "LimitMax", "81"), Role::Administrator,
                               &log_)
                  .ok());
  // The second save changes only LimitMax, so it adds one entry, for three in all.
  EXPECT_EQ(log_.Rows().size(), 3u);
}

// Save compares with what the record holds when it runs, not with the page, which may be a frame
// behind: only a real change is written and recorded.
TEST_F(PropertyPageTest, SaveWritesAndRecordsOnlyRealChanges) {
  struct Case {
    std::string_view what;
    std::string_view key;
    std::string text;     // the operator's text; empty for a row left alone
    std::string reqMode;  // the chosen entry; empty for none
    double limitMax;      // LimitMax afterwards
    std::size_t entries;  // audit entries written
  };
  const Case cases[] = {
      {"nothing touched", "", "", "", 50, 0},
      {"the stored value in another form", "LimitMax", "50,000", "", 50, 0},
      {"the mode it already has", "", "", "Active", 50, 0},
      {"a new value", "LimitMax", "70", "", 70, 1},
      {"the text the page showed (the record moved on since)", "LimitMax", "40", "", 50, 0},
      {"a new mode only", "", "", "Inactive", 50, 1},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh variable, and the log is shared, so entries are counted from
    // `before`.
    TVar& cv = Make(kCV);
    cv.LimitMax = 40;
    const PropertyPage page = BuildPropertyPage(nullptr, cv, Role::Administrator);
    // The record moves on after the page was built: a live value and a limit set elsewhere.
    cv.LimitMax = 50;
    cv.ProcValue += 1.5;
    PropertyEdits edits = UneditedValues(page);
    if (!c.key.empty()) edits = With(page, edits, c.key, c.text);
    edits.reqMode = c.reqMode;
    const std::size_t before = log_.Rows().size();
    const Outcome out = SavePropertyPage(*app, *p1, nullptr, cv, page, edits, Role::Administrator, &log_);
    EXPECT_TRUE(out.ok()) << c.what << ": " << out.text;
    EXPECT_DOUBLE_EQ(cv.LimitMax, c.limitMax) << c.what;
    EXPECT_EQ(log_.Rows().size() - before, c.entries) << c.what;
  }
}

TEST_F(PropertyPageTest, AFailingRowStoresNothingAndNamesTheRow) {
  TVar& cv = Make(kCV);
  const PropertyPage page = BuildPropertyPage(nullptr, cv, Role::Administrator);
  struct Case {
    std::string_view key;
    std::string text;
    std::string_view says;
  };
  // TimeFilter must be an integer, so "12,5" fails. The message names the row and says so. A name
  // of 31 characters exceeds the 30 allowed, and an empty name is refused.
  for (const Case& c : {Case{"TimeFilter", "12,5", "TimeFilter"}, Case{"TimeFilter", "12,5", "целым"},
                        Case{"name", std::string(31, 'x'), "длиннее 30"}, Case{"name", "", "пуст"}}) {
    // The LimitMax edit is valid, yet a bad row anywhere means it is not stored either.
    PropertyEdits edits = With(page, UneditedValues(page), "LimitMax", "99");  // a good row before it
    edits = With(page, edits, c.key, c.text);
    edits.reqMode = "Inactive";
    const Outcome out = SavePropertyPage(*app, *p1, nullptr, cv, page, edits, Role::Administrator, &log_);
    EXPECT_FALSE(out.ok()) << c.key;
    EXPECT_NE(out.text.find(c.says), std::string::npos) << out.text;
    EXPECT_NE(cv.LimitMax, 99) << "nothing stored";
    // The requested mode change is dropped as well, keeping the Active mode the variable started
    // with.
    EXPECT_EQ(cv.ReqMode, kModeActive);
    EXPECT_EQ(cv.name, "TI101");
  }
  EXPECT_TRUE(log_.Rows().empty());
}

TEST_F(PropertyPageTest, OperatorSaveChangesNoRowAndExitNothing) {
  TVar& cv = Make(kCV);
  cv.LimitMax = 50;
  const PropertyPage page = BuildPropertyPage(nullptr, cv, Role::Operator);
  // An Operator may save an untouched page; it succeeds and changes nothing.
  EXPECT_TRUE(
      SavePropertyPage(*app, *p1, nullptr, cv, page, UneditedValues(page), Role::Operator, &log_).ok());
  EXPECT_DOUBLE_EQ(cv.LimitMax, 50);
  const Outcome edited =
      SavePropertyPage(*app, *p1, nullptr, cv, page, With(page, UneditedValues(page), "LimitMax", "60"),
                       Role::Operator, &log_);
  // Any edited row on an Operator's save fails with a read-only message, and the value stays at
  // 50.
  EXPECT_FALSE(edited.ok());
  EXPECT_NE(edited.text.find("только для чтения"), std::string::npos);
  EXPECT_DOUBLE_EQ(cv.LimitMax, 50);
}

TEST_F(PropertyPageTest, RequestedModeIsDisabledWhileTheSetIsInactive) {
  TVar& cv = Make(kCV);
  TVarSet& set = p1->varsets[1];
  set.ActMode = kModeInactive;
  // With the set inactive, the requested mode is shown disabled, and a save that changes it fails.
  const PropertyPage page = BuildPropertyPage(&set, cv, Role::Administrator);
  EXPECT_FALSE(page.reqModeEnabled);
  PropertyEdits edits = UneditedValues(page);
  edits.reqMode = "Inactive";
  EXPECT_FALSE(SavePropertyPage(*app, *p1, &set, cv, page, edits, Role::Administrator, &log_).ok());
  EXPECT_EQ(cv.ReqMode, kModeActive);
}

}  // namespace
}  // namespace velmora::views
