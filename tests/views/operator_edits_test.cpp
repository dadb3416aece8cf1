// Tests of the operator's changes: mode lists, the number editor's filter and gate, and each
// command's record and audit entry, with the role checked again when the change is applied.
#include "views/operator_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "history/audit_log.h"
#include "support/audited_folder.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;
using testing_views::TwoProcessorApp;

// Adds an audit log folder to the two-processor application, so each command's entry can be read
// back from log_.
class OperatorEditsTest : public TwoProcessorApp, protected test::AuditedFolder {
 protected:
  // Var set 1 is made Active because the number editor's gate depends on the set's mode.
  OperatorEditsTest() {
    set_ = &p1->varsets[1];
    set_->ActMode = kModeActive;
  }

  // Takes the next CV number, makes it the set's member and gives it a name and an optimisation
  // direction. The returned reference points into p1.
  TVar& Cv(uint8_t direction) {
    const int n = Var(kCV);
    Members({n});
    TVar& v = p1->var(n);
    v.name = "TI101";
    v.OptimizationDirect = direction;
    return v;
  }

  const TLogEvent& Last() const { return log_.Event(); }
  // The newest entry's message must be the change of `name` from `old_text` to `new_text`.
  void ExpectChange(std::string_view name, std::string_view old_text, std::string_view new_text) const {
    ASSERT_FALSE(log_.Rows().empty());
    EXPECT_EQ(Last().Name, name);
    EXPECT_EQ(log_.Rows().front().message, ChangeText(name, old_text, new_text));
  }

  // Points at p1's var set 1 for the life of each test.
  TVarSet* set_ = nullptr;
};

TEST_F(OperatorEditsTest, ModeListsFollowTheModes) {
  struct Case {
    uint8_t app, proc;
    std::vector<std::string> appItems, procItems;
  };
  const std::vector<std::string> all = {"Active", "Inactive", "Standby"};
  const std::vector<std::string> quiet = {"Inactive", "Standby"};
  // When the application is Active or Standby, its list holds all three modes. The processor's
  // list holds all three only when the application is Active and the processor is not Inactive.
  const Case cases[] = {
      {kModeActive, kModeInactive, all, quiet},   {kModeActive, kModeActive, all, all},
      {kModeActive, kModeStandby, all, all},      {kModeStandby, kModeActive, all, quiet},
      {kModeInactive, kModeActive, quiet, quiet},
  };
  for (const Case& c : cases) {
    app->ActMode = c.app;
    p1->ActMode = c.proc;
    EXPECT_EQ(AppModeItems(*app), c.appItems) << int(c.app);
    EXPECT_EQ(ProcessorModeItems(*app, *p1), c.procItems) << int(c.app) << "/" << int(c.proc);
  }
  // The index of a mode in the given list, or -1 when the list lacks it.
  EXPECT_EQ(SelectedModeItem(quiet, kModeStandby), 1);
  EXPECT_EQ(SelectedModeItem(quiet, kModeActive), -1);
  // Item names match regardless of case, and an unknown name yields no mode.
  EXPECT_EQ(ModeOfItem("STANDBY"), kModeStandby);
  EXPECT_FALSE(ModeOfItem("Dormant"));
}

// A change from the grid names the field by its Russian caption, while one from the header names
// it "ReqMode". Both are application attribute changes.
TEST_F(OperatorEditsTest, StandbyFromInactiveRecordsBothTexts) {
  app->ActMode = app->ReqMode = kModeInactive;
  EXPECT_EQ(ApplyAppMode(*app, "Standby", ModeSource::Grid, Role::Administrator, &log_), Status::Done);
  EXPECT_EQ(app->ReqMode, kModeStandby);
  EXPECT_EQ(Last().EventCode, log_event::AppAttributeChange);
  ExpectChange("Запрашиваемый режим", "Inactive", "Standby");

  ApplyAppMode(*app, "Active", ModeSource::Header, Role::Administrator, &log_);
  EXPECT_EQ(Last().Name, "ReqMode");
}

// An Operator is refused the application, processor and set modes and the set's essential flag,
// with nothing logged. The Operator may still request a variable's mode.
TEST_F(OperatorEditsTest, OperatorMayOnlyRequestVariableModes) {
  TVar& v = Cv(kOptLim);
  EXPECT_EQ(ApplyAppMode(*app, "Active", ModeSource::Grid, Role::Operator, &log_), Status::Refused);
  EXPECT_EQ(ApplyProcessorMode(*app, *p1, "Active", ModeSource::Grid, Role::Operator, &log_),
            Status::Refused);
  EXPECT_EQ(ApplySetMode(*app, *p1, *set_, "Active", ModeSource::Grid, Role::Operator, &log_),
            Status::Refused);
  EXPECT_EQ(ApplySetEssential(*set_, 1, Role::Operator), Status::Refused);
  EXPECT_TRUE(log_.Rows().empty());
  EXPECT_EQ(ApplyVariableMode(*app, *p1, v, "Inactive", Role::Operator, &log_), Status::Done);
  EXPECT_EQ(v.ReqMode, kModeInactive);
  EXPECT_EQ(Last().Name, "Запрашиваемый режим");
}

// The set's own flag is stored without an audit row. A member's flag is audited as "Значимость".
// Index 5 lies past the set's one member and is Unchanged.
TEST_F(OperatorEditsTest, EssentialFlags) {
  Cv(kOptLim);
  EXPECT_EQ(ApplySetEssential(*set_, 1, Role::Administrator), Status::Done);
  EXPECT_EQ(set_->VSEssential, 1);
  EXPECT_TRUE(log_.Rows().empty()) << "the set's flag records nothing";
  EXPECT_EQ(ApplyVariableEssential(*app, *p1, *set_, 0, 1, Role::Administrator, &log_), Status::Done);
  EXPECT_TRUE(set_->Essential[0]);
  ExpectChange("Значимость", "0", "1");
  EXPECT_EQ(ApplyVariableEssential(*app, *p1, *set_, 5, 1, Role::Administrator, &log_), Status::Unchanged);
}

// Digits, the decimal comma and a minus are accepted; a dot and letters, Latin or Cyrillic, are
// not. Text already six characters long takes no more.
TEST_F(OperatorEditsTest, NumberKeyFilter) {
  EXPECT_TRUE(NumberKeyAccepted("12", U'5'));
  EXPECT_TRUE(NumberKeyAccepted("12", U','));
  EXPECT_TRUE(NumberKeyAccepted("", U'-'));
  EXPECT_FALSE(NumberKeyAccepted("12", U'a'));
  EXPECT_FALSE(NumberKeyAccepted("12", U'.'));
  EXPECT_FALSE(NumberKeyAccepted("12", U'ж'));
  EXPECT_TRUE(NumberKeyAccepted("12345", U'6'));
  EXPECT_FALSE(NumberKeyAccepted("123456", U'7')) << "a seventh character";
}

// Column captions are matched regardless of case, Cyrillic included. A column with no editable
// number, such as "Значение", gives no field.
TEST_F(OperatorEditsTest, ColumnsNameTheirFields) {
  EXPECT_EQ(NumberFieldOfColumn("ll"), NumberField::LL);
  EXPECT_EQ(NumberFieldOfColumn("HL"), NumberField::HL);
  EXPECT_EQ(NumberFieldOfColumn("уставка"), NumberField::Setpoint);
  EXPECT_EQ(NumberFieldOfColumn("Макс. шаг вверх"), NumberField::MaxMoveUp);
  EXPECT_EQ(NumberFieldOfColumn("МАКС. ШАГ ВНИЗ"), NumberField::MaxMoveDown);
  EXPECT_EQ(NumberFieldOfColumn("Мин. шаг"), NumberField::MinMove);
  EXPECT_FALSE(NumberFieldOfColumn("Значение"));
}

// Which number cells open, by the variable's role and direction, the set's mode and the role.
TEST_F(OperatorEditsTest, NumberEditorGate) {
  struct Case {
    uint8_t varRole, direction, setMode;
    NumberField field;
    Role role;
    bool opens;
  };
  // An SV CV opens its setpoint but not HL, and a limit CV opens LL but not the setpoint. A
  // minimising CV's LL stays closed even to an Administrator. An MV's move limits need an
  // Administrator. An Inactive set closes every cell, while a Standby set still lets an Operator
  // edit a DV's HL.
  const Case cases[] = {
      {kCV, kOptSV, kModeActive, NumberField::Setpoint, Role::Operator, true},
      {kCV, kOptLim, kModeActive, NumberField::Setpoint, Role::Operator, false},
      {kCV, kOptLim, kModeActive, NumberField::LL, Role::Operator, true},
      {kCV, kOptSV, kModeActive, NumberField::HL, Role::Operator, false},
      {kCV, kOptMin, kModeActive, NumberField::LL, Role::Administrator, false},
      {kMV, kOptNone, kModeActive, NumberField::LL, Role::Operator, true},
      {kMV, kOptNone, kModeActive, NumberField::MaxMoveUp, Role::Operator, false},
      {kMV, kOptNone, kModeActive, NumberField::MinMove, Role::Administrator, true},
      {kMV, kOptNone, kModeInactive, NumberField::LL, Role::Administrator, false},
      {kDV, kOptNone, kModeStandby, NumberField::HL, Role::Operator, true},
  };
  for (const Case& c : cases) {
    TVar v;
    v.role = c.varRole;
    v.OptimizationDirect = c.direction;
    // The shared set's mode changes per case, and the variable is a local copy that is not a
    // member of the set.
    set_->ActMode = c.setMode;
    EXPECT_EQ(NumberEditorOpens(*set_, v, c.field, c.role), c.opens)
        << int(c.varRole) << " " << int(c.direction) << " " << NumberFieldCaption(c.field);
  }
}

// The editor opens with the stored setpoint. "12,5" is read with a decimal comma and audited as a
// PV attribute change.
TEST_F(OperatorEditsTest, SetpointOfAnSvCv) {
  TVar& v = Cv(kOptSV);
  v.SV = 10;
  ASSERT_EQ(NumberEditorText(v, NumberField::Setpoint), "10");
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::Setpoint, "12,5", Role::Operator, &log_),
            Status::Done);
  EXPECT_DOUBLE_EQ(v.SV, 12.5);
  EXPECT_EQ(Last().EventCode, log_event::PVAttributeChange);
  ExpectChange("Уставка", "10", "12,5");
}

// The old text comes from MinMove alone, not from the move limits set beside it.
TEST_F(OperatorEditsTest, MinMoveRecordsItsOwnOldValue) {
  TVar& v = Cv(kOptLim);
  v.MinMove = 0.25;
  v.MaxMoveUp = 7;
  v.MaxMoveDown = 8;
  ApplyNumber(*app, *p1, *set_, v, NumberField::MinMove, "0,5", Role::Administrator, &log_);
  EXPECT_DOUBLE_EQ(v.MinMove, 0.5);
  ExpectChange("Мин. шаг", "0,25", "0,5");
}

// The editor's state may change while it is open: the check is made again on Enter.
TEST_F(OperatorEditsTest, ChangesRefusedWhenTheCellNoLongerOpens) {
  TVar& v = Cv(kOptLim);
  v.ControlMax = 100;
  v.MaxMoveUp = 5;
  // MaxMoveUp needs an Administrator, so an Operator's Enter is refused even though an
  // Administrator could have opened the editor.
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::MaxMoveUp, "9", Role::Operator, &log_),
            Status::Refused)
      << "the role was switched to Operator while the editor was open";
  // Switching to an SV direction closes HL, so even an Administrator's apply is refused.
  v.OptimizationDirect = kOptSV;
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::HL, "90", Role::Administrator, &log_),
            Status::Refused);
  EXPECT_DOUBLE_EQ(v.MaxMoveUp, 5);
  EXPECT_DOUBLE_EQ(v.ControlMax, 100);
  EXPECT_TRUE(log_.Rows().empty());
}

// An emptied editor or a lone "-" would store 0: nothing is stored or recorded.
TEST_F(OperatorEditsTest, TextWithoutADigitStoresNothing) {
  TVar& v = Cv(kOptLim);
  v.ControlMin = 3;
  // None of these texts holds a digit, so each is Unchanged; a signed number with a digit is
  // stored.
  for (std::string_view text : {"", "-", ",", "-,"}) {
    EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::LL, text, Role::Operator, &log_),
              Status::Unchanged)
        << "'" << text << "'";
  }
  EXPECT_DOUBLE_EQ(v.ControlMin, 3);
  EXPECT_TRUE(log_.Rows().empty());
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::LL, "-4", Role::Operator, &log_), Status::Done);
  EXPECT_DOUBLE_EQ(v.ControlMin, -4);
}

// A choice or a number equal to what is stored is no change: nothing stored, nothing recorded, no
// new plan asked for. A real change records the exact old and new texts, never a rounded one.
TEST_F(OperatorEditsTest, TheValueAlreadyStoredIsNoChange) {
  TVar& v = Cv(kOptLim);
  TEF& ef = p1->efs[1];
  app->ReqMode = p1->ReqMode = set_->ReqMode = v.ReqMode = kModeInactive;
  v.ControlMax = 1234.5678;
  ef.OptimizationDirect = kOptMax;
  ef.DirectionInUse = true;
  ef.ReqMode = kModeActive;
  ASSERT_FALSE(set_->Essential.empty());
  set_->Essential[0] = false;
  app->NeedsInit = false;
  struct Case {
    const char* what;
    std::function<Status()> apply;
  };
  // Each case submits the value already held, whether as the same mode in another letter case, the
  // preset text, "1234,56780" with a trailing zero, or an unchanged direction, switch or function
  // mode.
  const Case cases[] = {
      {"application", [&] { return ApplyAppMode(*app, "inactive", ModeSource::Header, Role::Administrator, &log_); }},
      {"processor", [&] { return ApplyProcessorMode(*app, *p1, "Inactive", ModeSource::Grid, Role::Administrator, &log_); }},
      {"set", [&] { return ApplySetMode(*app, *p1, *set_, "Inactive", ModeSource::Header, Role::Administrator, &log_); }},
      {"variable", [&] { return ApplyVariableMode(*app, *p1, v, "Inactive", Role::Operator, &log_); }},
      {"essential", [&] { return ApplyVariableEssential(*app, *p1, *set_, 0, 0, Role::Administrator, &log_); }},
      {"HL preset", [&] { return ApplyNumber(*app, *p1, *set_, v, NumberField::HL, NumberEditorText(v, NumberField::HL), Role::Operator, &log_); }},
      {"HL typed", [&] { return ApplyNumber(*app, *p1, *set_, v, NumberField::HL, "1234,56780", Role::Operator, &log_); }},
      {"direction", [&] { return ApplyEFDirection(ctx, *app, *p1, ef, kOptMax, Role::Operator); }},
      {"switch", [&] { return ApplyEFSwitch(ctx, *app, *p1, ef, true, Role::Operator); }},
      {"function mode", [&] { return ApplyEFMode(ctx, *app, *p1, ef, "Active", Role::Operator); }},
  };
  // None of these stores, logs or raises NeedsInit.
  for (const Case& c : cases) EXPECT_EQ(c.apply(), Status::Unchanged) << c.what;
  EXPECT_TRUE(log_.Rows().empty());
  EXPECT_FALSE(app->NeedsInit);
  EXPECT_EQ(v.ControlMax, 1234.5678);

  // The preset keeps every stored digit, and the audit row after a real change shows both exact
  // texts.
  EXPECT_EQ(NumberEditorText(v, NumberField::HL), "1234,5678");
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::HL, "1234,5", Role::Operator, &log_), Status::Done);
  EXPECT_EQ(v.ControlMax, 1234.5);
  ExpectChange("HL", "1234,5678", "1234,5");
}

// LL is stored even when it is above the stored HL, because the two limits are not checked against
// each other.
TEST_F(OperatorEditsTest, LowerLimitAboveUpperIsStored) {
  TVar& v = Cv(kOptLim);
  v.ControlMax = 10;
  EXPECT_EQ(ApplyNumber(*app, *p1, *set_, v, NumberField::LL, "20", Role::Operator, &log_), Status::Done);
  EXPECT_DOUBLE_EQ(v.ControlMin, 20);
}

TEST_F(OperatorEditsTest, EconomicFunctionSettingsAskForANewPlan) {
  TEF& ef = p1->efs[1];
  struct Case {
    const char* what;
    std::function<Status()> apply;
    std::function<bool()> stored;
  };
  // The direction is passed as 2 and read back as kOptMax.
  const Case cases[] = {
      {"direction", [&] { return ApplyEFDirection(ctx, *app, *p1, ef, 2, Role::Operator); },
       [&] { return ef.OptimizationDirect == kOptMax; }},
      {"switch", [&] { return ApplyEFSwitch(ctx, *app, *p1, ef, true, Role::Operator); },
       [&] { return ef.DirectionInUse; }},
      {"mode", [&] { return ApplyEFMode(ctx, *app, *p1, ef, "Active", Role::Operator); },
       [&] { return ef.ReqMode == kModeActive; }},
  };
  // The three flags are cleared on each pass, so each setting must raise NeedsInit, FirstCalc and
  // OptFirstRun itself.
  for (const Case& c : cases) {
    app->NeedsInit = false;
    ctx.FirstCalc = false;
    p1->OptFirstRun = false;
    EXPECT_EQ(c.apply(), Status::Done) << c.what;
    EXPECT_TRUE(c.stored()) << c.what;
    EXPECT_TRUE(app->NeedsInit && ctx.FirstCalc && p1->OptFirstRun) << c.what;
  }
  // After the mode was set to Active, "Standby" leaves it Unchanged, and so does direction 3.
  EXPECT_EQ(ApplyEFMode(ctx, *app, *p1, ef, "Standby", Role::Operator), Status::Unchanged);
  EXPECT_EQ(ApplyEFDirection(ctx, *app, *p1, ef, 3, Role::Operator), Status::Unchanged);
  EXPECT_TRUE(log_.Rows().empty()) << "the function's settings record nothing";
}

}  // namespace
}  // namespace velmora::views
