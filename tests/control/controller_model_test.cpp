// Tests of the controller model: configuration, lead-lag filters, regulator links, step and reset.
#include "control/controller_model.h"

#include <gtest/gtest.h>

#include "control/finite_result.h"
#include "control/model_cell.h"
#include "controller_fixture.h"
#include "model/processor_vars.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing_support::TestProcessor;

// A linear cell y = k x + c.
void Linear(TTuning& m, int r, int c, double k, uint8_t ctrl = 1, double offset = 0) {
  TTransferFunction& cell = testing_support::LinkCell(m, r, c, ctrl, kCellLinear);
  cell.k = k;
  cell.c = offset;
  cell.inputOrder = m.HVOrder[static_cast<std::size_t>(r - 1)];
  cell.OutputOrder = m.VVOrder[static_cast<std::size_t>(c - 1)];
}

// Fixture for single-model tests. Configure always calls ConfigureModel with true and a sample
// time T that defaults to 1, so a test that needs another T calls ConfigureModel itself.
class ModelTest : public ::testing::Test {
 protected:
  void Configure(TTuning& m, double T = 1) { ConfigureModel(m, p.proc, true, T); }
  TestProcessor p;
};

// With AssociatedVSOrder 0, ConfigureModel leaves the model alone. The hand-set MVI list, gain 3
// and row number 0 survive, even though the linked cell has gain 2.
TEST_F(ModelTest, ModelWithoutVariableSetIsNeverConfigured) {
  const int mv = p.Var(kMV), cv = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, 2);
  m.AssociatedVSOrder = 0;
  m.MVI = {5};
  m.Kmodel.at(1, 1) = 3;
  Configure(m);
  EXPECT_EQ(m.MVI, std::vector<int32_t>{5});
  EXPECT_DOUBLE_EQ(m.Kmodel.at(1, 1), 3);
  EXPECT_EQ(m.HVID[0], 0);
}

// Row 2 is linked with flag 2, so it becomes a DV row and row 1 an MV row. The MVI, DVI and CVI
// lists hold 1-based row and column indices. The POV column takes no place in CVI.
TEST_F(ModelTest, RowsColumnsGainsAndLists) {
  const int mv = p.Var(kMV, 1), dv = p.Var(kDV, 2), cv = p.Var(kCV), pov = p.Var(kPOV);
  TTuning& m = p.Model({mv, dv}, {cv, pov});
  Linear(m, 1, 1, 2);
  Linear(m, 2, 1, 3, 2);  // prediction only: a DV row
  Linear(m, 1, 2, 4);
  Configure(m);
  EXPECT_EQ(m.HVID, (std::vector<int32_t>{mv, dv}));
  EXPECT_EQ(m.VVID, (std::vector<int32_t>{cv, pov}));
  EXPECT_EQ(m.MVI, std::vector<int32_t>{1});
  EXPECT_EQ(m.DVI, std::vector<int32_t>{2});
  EXPECT_EQ(m.CVI, std::vector<int32_t>{1});
  EXPECT_DOUBLE_EQ(m.Kmodel.at(1, 1), 2);
  EXPECT_DOUBLE_EQ(m.Kmodel.at(2, 1), 3);
  EXPECT_DOUBLE_EQ(m.Kmodel.at(2, 2), 0);  // no link

  // The DV row still predicts the CV.
  StepModel(m, p.proc, 1);
  // Both rows feed the prediction: MV value 1 times gain 2 plus DV value 2 times gain 3 gives 8.
  EXPECT_DOUBLE_EQ(p[cv].CalcValue, 2 * 1 + 3 * 2);
}

// An inactive CV gets gain 0 in Kmodel. Its row is still listed as an MV, because the cell's link
// flag, not the variable's mode, sets the row's kind.
TEST_F(ModelTest, GainsOfInactiveVariablesAreZero) {
  const int mv = p.Var(kMV), cv = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, 2);
  p[cv].ActMode = kModeInactive;
  Configure(m);
  EXPECT_DOUBLE_EQ(m.Kmodel.at(1, 1), 0);
  EXPECT_EQ(m.MVI, std::vector<int32_t>{1});  // the flag decides the row's kind
}

// HVID is preset to {b, 0}, but configuration rebuilds it from HVOrder, so row 1 resolves to a.
// The column's order is cleared to 0 but its number is kept, so the order is filled in from the
// variable.
TEST_F(ModelTest, OrdersAreAuthoritativeAndANumberWithoutOrderGetsOne) {
  const int a = p.Var(kMV), b = p.Var(kMV), cv = p.Var(kCV);
  TTuning& m = p.Model({a, b}, {cv});
  m.HVID = {b, 0};  // stale number: the order of a wins
  m.VVOrder[0] = 0;
  m.VVID[0] = cv;
  Configure(m);
  EXPECT_EQ(m.HVID[0], a);
  EXPECT_EQ(m.VVOrder[0], p[cv].Order);
}

// Each case builds one MV-CV cell and lists the regulator links it expects as (type, gain) pairs.
// An integrating cell gives a type 2 link. A CV optimised to its setpoint gives a type 1 link only
// when the regulator is on and K0 is not 0.
TEST_F(ModelTest, RegulatorLinks) {
  struct Case {
    const char* name;
    bool integrating;
    uint8_t direction;
    bool regulator_on;
    double k0, cv_range, T;
    std::vector<std::pair<uint8_t, double>> links;  // type, gain
  };
  // Worked gains: K0 4 with T 2 gives 2. The setpoint case takes K0 0.5 when the CV range is 2000,
  // and 1000 when the range is 0. In "both", the type 1 link comes before the type 2 link.
  const Case cases[] = {
      {"integrating, K0 0", true, kOptNone, false, 0, 2000, 1, {{2, 1}}},
      {"integrating, K0 4, T 2", true, kOptNone, false, 4, 2000, 2, {{2, 2}}},
      {"setpoint CV", false, kOptSV, true, 0.5, 2000, 1, {{1, 0.5}}},
      {"setpoint CV without range", false, kOptSV, true, 0.5, 0, 1, {{1, 1000}}},
      {"setpoint CV, regulator off", false, kOptSV, false, 0.5, 2000, 1, {}},
      {"setpoint CV, K0 0", false, kOptSV, true, 0, 2000, 1, {}},
      {"both", true, kOptSV, true, 4, 2000, 2, {{1, 2}, {2, 2}}},
  };
  // A fresh TestProcessor per case keeps variable numbers and orders equal across cases. The
  // fixture's p is not used here.
  for (const Case& c : cases) {
    TestProcessor q;
    const int mv = q.Var(kMV), cv = q.Var(kCV);
    q[cv].OptimizationDirect = c.direction;
    q[cv].LimitMin = 0;
    q[cv].LimitMax = c.cv_range;
    TTuning& m = q.Model({mv}, {cv});
    q.Cell(m, 1, 1, 1, c.integrating ? "1 0" : "1");
    m.IRegulatorOn = c.regulator_on;
    m.K0[0] = c.k0;
    ConfigureModel(m, q.proc, true, c.T);
    // ASSERT rather than EXPECT, so the index loop below never reads past the table.
    ASSERT_EQ(m.regulators.size(), c.links.size()) << c.name;
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_EQ(m.regulators[i].typ, c.links[i].first) << c.name;
      EXPECT_DOUBLE_EQ(m.regulators[i].k, c.links[i].second) << c.name;
      EXPECT_EQ(m.regulators[i].InputID, mv);
      EXPECT_EQ(m.regulators[i].OutputID, cv);
      EXPECT_EQ(m.regulators[i].OutputOrder, q[cv].Order);
    }
  }
}

// 11 rows times 10 columns of integrating cells would give 110 links. The table stops at 100.
TEST_F(ModelTest, RegulatorTableHoldsAtMost100Links) {
  std::vector<int> rows, cols;
  for (int i = 0; i < 11; ++i) rows.push_back(p.Var(kMV));
  for (int i = 0; i < 10; ++i) cols.push_back(p.Var(kCV));
  TTuning& m = p.Model(rows, cols);
  for (int r = 1; r <= 11; ++r)
    for (int c = 1; c <= 10; ++c) p.Cell(m, r, c, 1, "1 0");
  Configure(m);
  EXPECT_EQ(m.regulators.size(), 100u);
}

// SV 10 and CorrValue 4 give an error EV of 6. The type 2 link with gain 1 writes 1 × 6 into the
// MV's CalcValue and leaves its SSvalue at 0, while the CV's steady state is set to the setpoint.
TEST_F(ModelTest, RegulatorLinksHoldTheCVAtItsSetpoint) {
  const int mv = p.Var(kMV, 0), cv = p.Var(kCV, 4);
  p[cv].SV = 10;
  TTuning& m = p.Model({mv}, {cv});
  p.Cell(m, 1, 1, 1, "1 0");
  Configure(m);
  ASSERT_EQ(m.regulators.size(), 1u);
  p[cv].CorrValue = 4;
  StepModel(m, p.proc, 1);
  EXPECT_DOUBLE_EQ(p[cv].EV, 6);
  EXPECT_DOUBLE_EQ(p[mv].CalcValue, 6);  // type 2 with gain 1: k * EV
  EXPECT_DOUBLE_EQ(p[mv].SSvalue, 0);
  EXPECT_DOUBLE_EQ(p[cv].SSvalue, 10);
}

// MVFilter2 of a row is built from the row's last transfer cell, and KK[1] shifts only its
// denominator. The filter is written as text with a decimal comma: "2 3 1" with KK 0 gives "2,5
// 1"; KK 1 gives "3,5 1"; KK -1 gives "2,3 1". Very large and very small values stay in plain
// decimal form.
TEST_F(ModelTest, LeadLagFilterFromTheRowsLastTransferCell) {
  struct Case {
    const char* denum;
    double kk;
    const char* num_text;
    const char* denum_text;
  };
  const Case cases[] = {
      {"2 3 1", 0, "2,5 1", "2,5 1"},
      {"2 3 1", 1, "2,5 1", "3,5 1"},
      {"2 3 1", -1, "2,5 1", "2,3 1"},
      {"10 1", 0, "10 1", "10 1"},
      {"1 4 1", 0, "3,866 1", "3,866 1"},
      {"40000 1", 0, "40000 1", "40000 1"},  // no exponent form the cell reader would misread
      {"0,000004 1", 0, "0,000004 1", "0,000004 1"},
  };
  for (const Case& c : cases) {
    TestProcessor q;
    const int mv = q.Var(kMV), cv1 = q.Var(kCV), cv2 = q.Var(kCV);
    TTuning& m = q.Model({mv}, {cv1, cv2});
    // This first transfer cell is overridden by the one in column 2, so "7" never shows in the
    // filter.
    q.Cell(m, 1, 1, 1, "7 1");
    q.Cell(m, 1, 2, 1, c.denum);  // the last kind-2 cell of the row wins
    m.KK[1] = c.kk;
    ConfigureModel(m, q.proc, true, 1);
    EXPECT_EQ(m.MVFilter2[0].num, c.num_text) << c.denum << " KK " << c.kk;
    EXPECT_EQ(m.MVFilter2[0].denum, c.denum_text) << c.denum << " KK " << c.kk;
    // The written numerator must read back as exactly two numbers, so the comma text stays
    // parseable.
    EXPECT_EQ(ParseNumberList(m.MVFilter2[0].num).size(), 2u);
  }
}

// With no transfer cell, the filter stays the unit "1"/"1". Even with the corrector on, the MV's
// CalcValue takes its SSvalue of 6 unchanged.
TEST_F(ModelTest, RowWithoutTransferCellKeepsAUsableUnitFilter) {
  const int mv = p.Var(kMV, 5), cv = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, 2);
  m.CorrectorOn = true;
  Configure(m);
  EXPECT_EQ(m.MVFilter2[0].num, "1");
  EXPECT_EQ(m.MVFilter2[0].denum, "1");
  p[mv].SSvalue = 6;
  StepModel(m, p.proc, 1);
  EXPECT_DOUBLE_EQ(p[mv].CalcValue, 6);
}

// Traced cases: 10→13 with MaxMoveUp 1 gives 11. The same move with MinMove 2 is smaller than the
// minimum, so the MV stays at 10. 10→5 with MaxMoveDown 2 gives 8. ControlMax 12 cuts 13 to 12. A
// change of 0.5 under MinMove 1 stays at 10.
TEST_F(ModelTest, MoveLimitsAndControlRangeOfTheMVStep) {
  struct Case {
    double old, target, up, down, min_move, control_max, result;
  };
  const Case cases[] = {
      {10, 13, 1, 100, 0, 1000, 11}, {10, 13, 1, 100, 2, 1000, 10},     {10, 5, 100, 2, 0, 1000, 8},
      {10, 13, 100, 100, 0, 12, 12}, {10, 10.5, 100, 100, 1, 1000, 10},
  };
  // The move settings are written after ConfigureModel, so StepModel reads them straight from the
  // variable.
  for (const Case& c : cases) {
    TestProcessor q;
    const int mv = q.Var(kMV, c.old), cv = q.Var(kCV);
    TTuning& m = q.Model({mv}, {cv});
    Linear(m, 1, 1, 1);
    ConfigureModel(m, q.proc, true, 1);
    TVar& v = q[mv];
    v.MoveControl = true;
    v.MaxMoveUp = c.up;
    v.MaxMoveDown = c.down;
    v.MinMove = c.min_move;
    v.ControlMax = c.control_max;
    v.SSvalue = c.target;  // the unit filters pass the plan straight through
    StepModel(m, q.proc, 1);
    // The stepped MV value goes into CalcValue, ProcValue and CorrValue alike.
    EXPECT_DOUBLE_EQ(v.CalcValue, c.result) << c.old << " -> " << c.target;
    EXPECT_DOUBLE_EQ(v.ProcValue, c.result);
    EXPECT_DOUBLE_EQ(v.CorrValue, c.result);
  }
}

// An inactive MV asked for 50 is only clipped to ControlMax 8.
TEST_F(ModelTest, InactiveMVIsOnlyCutToItsRange) {
  const int mv = p.Var(kMV, 10), cv = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, 1);
  Configure(m);
  p[mv].ActMode = kModeInactive;
  p[mv].SSvalue = 50;
  p[mv].ControlMax = 8;
  StepModel(m, p.proc, 1);
  EXPECT_DOUBLE_EQ(p[mv].CalcValue, 8);
}

// KK[0] 1 on the "10 1" cell gives lead 10 and lag 14. The filter's state u1 takes the input 10 in
// both runs. With the corrector on, the first output is 10 × 11 / 15 ≈ 7.333. With it off, the MV
// takes SSvalue 10 directly.
TEST_F(ModelTest, CorrectorFilterIsSteppedButOnlyUsedWhenOn) {
  for (bool corrector : {false, true}) {
    TestProcessor q;
    const int mv = q.Var(kMV, 0), cv = q.Var(kCV);
    TTuning& m = q.Model({mv}, {cv});
    q.Cell(m, 1, 1, 1, "10 1");
    m.KK[0] = 1;  // lead 10, lag 14
    m.CorrectorOn = corrector;
    ConfigureModel(m, q.proc, true, 1);
    q[mv].SSvalue = 10;
    StepModel(m, q.proc, 1);
    EXPECT_DOUBLE_EQ(m.MVFilter2[0].u1, 10) << corrector;  // stepped in both cases
    if (corrector) {
      EXPECT_NEAR(q[mv].CalcValue, 10 * (1 + 10) / (1 + 14.0), 1e-12);
    } else {
      EXPECT_DOUBLE_EQ(q[mv].CalcValue, 10);
    }
  }
}

// The filters start from the MV's value 50. The first step, with the plan also at 50, therefore
// returns 50 with no jump from a zero state.
TEST_F(ModelTest, MVFiltersStartWhereTheMVIs) {
  const int mv = p.Var(kMV, 50), cv = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv});
  p.Cell(m, 1, 1, 1, "10 1");
  m.MVFilter1[0].denum = "5 1";  // a lag on the MV path
  m.CorrectorOn = true;
  Configure(m);
  StepModel(m, p.proc, 1);
  EXPECT_DOUBLE_EQ(p[mv].CalcValue, 50);
}

// Gain 2 with a dead time of 2 steps: the MV step to 1 shows in CalcValue only at the third step,
// giving 0, 0, 2, 2, 2, 2. The steady state 2 × 1 + 0.5 is correct from the first step, and
// CorrValue always adds the bias 0.5.
TEST_F(ModelTest, PredictionFollowsTheDeadTime) {
  const int mv = p.Var(kMV, 0), cv = p.Var(kCV);
  p[cv].innovation = 0.5;
  TTuning& m = p.Model({mv}, {cv});
  p.Cell(m, 1, 1, 2, "1", 2);  // gain 2, dead time 2 steps, no lag
  Configure(m);
  p[mv].SSvalue = 1;
  std::vector<double> seen;
  for (int i = 0; i < 6; ++i) {
    StepModel(m, p.proc, 1);
    seen.push_back(p[cv].CalcValue);
    EXPECT_DOUBLE_EQ(p[cv].CorrValue, p[cv].CalcValue + 0.5);
    EXPECT_DOUBLE_EQ(p[cv].SSvalue, 2 * 1 + 0.5);
  }
  EXPECT_EQ(seen, (std::vector<double>{0, 0, 2, 2, 2, 2}));
}

// Both rows and both columns name the same variables, but orders 999 and 998 resolve to number 0.
// Such rows and columns are skipped by step and reset, so the CV becomes 2 × 3 = 6, from row 1
// alone.
TEST_F(ModelTest, VariablesThatDoNotExistAreNotTouched) {
  const int mv = p.Var(kMV, 3), cv = p.Var(kCV, 7);
  TTuning& m = p.Model({mv, mv}, {cv, cv});
  m.HVOrder[1] = 999;  // matches nothing
  m.VVOrder[1] = 998;
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) Linear(m, r, c, 2);
  Configure(m);
  EXPECT_EQ(m.HVID[1], 0);
  EXPECT_EQ(m.VVID[1], 0);
  StepModel(m, p.proc, 1);
  ResetModel(m, p.proc);
  StepModel(m, p.proc, 1);
  EXPECT_DOUBLE_EQ(p[mv].CalcValue, 3);
  EXPECT_DOUBLE_EQ(p[cv].CalcValue, 6);  // only the existing row counts

  // Numbers left beyond the list (never configured) are skipped as well.
  TTuning& loose = p.Model({mv}, {cv});
  loose.AssociatedVSOrder = 0;
  loose.HVID = {42};
  loose.VVID = {43};
  loose.MVI = {1};
  Linear(loose, 1, 1, 5);
  EXPECT_NO_THROW(StepModel(loose, p.proc, 1));
  EXPECT_NO_THROW(ResetModel(loose, p.proc));
  EXPECT_DOUBLE_EQ(p[cv].CalcValue, 6);
}

// 1e300 times gain 1e9 overflows to inf. StepModel throws NonFiniteResult with a count of the
// refused values. Column 1 keeps 5 in all three fields, while column 2 still gets 2e300.
TEST_F(ModelTest, NonFiniteResultIsRefusedAndTheOtherColumnsStillRun) {
  const int mv = p.Var(kMV, 1e300), cv1 = p.Var(kCV, 5), cv2 = p.Var(kCV, 5);
  p[mv].ControlMax = 1e301;
  TTuning& m = p.Model({mv}, {cv1, cv2});
  Linear(m, 1, 1, 1e9);  // 1e309: not a finite number
  Linear(m, 1, 2, 2);
  Configure(m);
  EXPECT_THROWS_MESSAGE(
      StepModel(m, p.proc, 1), NonFiniteResult,
      test::Exactly("model Конфигурация: 2 non-finite result(s) refused, first Var2.CalcValue = inf"));
  EXPECT_DOUBLE_EQ(p[cv1].CalcValue, 5);
  EXPECT_DOUBLE_EQ(p[cv1].CorrValue, 5);
  EXPECT_DOUBLE_EQ(p[cv1].SSvalue, 5);
  EXPECT_DOUBLE_EQ(p[cv2].CalcValue, 2e300);
}

// The steady state 2 (gain 2 × MV 1) leaves the CV range [?, 1]. In control modes 1 and 2,
// StepModel sets InitNeeded and reconfigures, which drops the now-POV variable from CVI. Mode 0
// does neither.
TEST_F(ModelTest, RangeCheckReconfiguresOnlyInTheOptimisingModes) {
  for (uint8_t mode : {0, 1, 2}) {
    TestProcessor q;
    q.proc.ControlMode = mode;
    const int mv = q.Var(kMV, 1), cv = q.Var(kCV);
    TTuning& m = q.Model({mv}, {cv});
    Linear(m, 1, 1, 2);
    ConfigureModel(m, q.proc, true, 1);
    m.InitNeeded = false;
    q[cv].ControlMax = 1;  // the steady state 2 leaves the range
    q[cv].role = kPOV;     // a reconfiguration drops it from the CV list
    StepModel(m, q.proc, 1);
    EXPECT_EQ(m.InitNeeded, mode != 0) << int{mode};
    EXPECT_EQ(m.CVI.empty(), mode != 0) << int{mode};
  }
}

// Reset traced: 3 × 4 + offset 1 − 1 × 2 = 11. The bias is 30 − 11 = 19, so CorrValue starts at
// 30. The loop checks that it stays at 30 through the dead time and lags while the inputs do not
// change.
TEST_F(ModelTest, ResetReproducesTheInitialValues) {
  const int mv = p.Var(kMV, 4), dv = p.Var(kDV, 2), cv = p.Var(kCV, 30);
  TTuning& m = p.Model({mv, dv}, {cv});
  p.Cell(m, 1, 1, 3, "5 1", 2);
  m.cells.at(1, 1).c = 1;
  p.Cell(m, 2, 1, -1, "2 3 1", 0, 2);
  Configure(m);
  for (int n : {mv, dv, cv}) ResetVariable(p[n]);
  ResetModel(m, p.proc);
  EXPECT_DOUBLE_EQ(p[cv].CalcValue, 3 * 4 + 1 - 2);
  EXPECT_DOUBLE_EQ(p[cv].innovation, 30 - 11);
  for (int i = 0; i < 5; ++i) {
    StepModel(m, p.proc, 1);
    EXPECT_NEAR(p[cv].CorrValue, 30, 1e-9) << "step " << i;
  }
}

// Right after the reset, a measurement at the initial value (noise of 0,05 over a calibration limit
// of 0,01) calibrates the bias to what it is, not to the measurement less the initial value.
TEST_F(ModelTest, CalibrationRightAfterTheResetKeepsTheBias) {
  const int mv = p.Var(kMV, 50), cv = p.Var(kCV, 50);
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, -2);
  Configure(m);
  for (int n : {mv, cv}) ResetVariable(p[n]);
  ResetModel(m, p.proc);
  EXPECT_DOUBLE_EQ(p[cv].CalcAverage, -100);
  for (int i = 0; i < 4; ++i) {
    StepModel(m, p.proc, 1);
    p[cv].ProcValue = 50 + (i % 2 ? 0.05 : -0.05);
    int32_t request = 0;
    CalculateVariable(p[cv], request);
    EXPECT_NEAR(p[cv].innovation, 150, 0.1) << "cycle " << i;
  }
}

// InitInnoToZero is set, yet ResetModel keeps the bias 0.25. CalcValue is 2 × 4 = 8, and CorrValue
// stays at the initial 30.
TEST_F(ModelTest, ResetKeepsTheBiasWhenTheProcessorZeroesIt) {
  p.proc.InitInnoToZero = true;
  const int mv = p.Var(kMV, 4), cv = p.Var(kCV, 30);
  p[cv].innovation = 0.25;
  TTuning& m = p.Model({mv}, {cv});
  Linear(m, 1, 1, 2);
  Configure(m);
  ResetModel(m, p.proc);
  EXPECT_DOUBLE_EQ(p[cv].innovation, 0.25);
  EXPECT_DOUBLE_EQ(p[cv].CalcValue, 8);
  EXPECT_DOUBLE_EQ(p[cv].CorrValue, 30);
}

// The bad cell makes ConfigureModel throw ModelSetUpError naming cell [1][1], but only after the
// rest is done. The bad cell's gain is 0, the good cell's gain is 3, and the MV and CV lists are
// complete. The brackets are escaped because the message is matched as a regex.
TEST_F(ModelTest, BadCellIsReportedAfterTheRestIsConfigured) {
  const int mv = p.Var(kMV), cv1 = p.Var(kCV), cv2 = p.Var(kCV);
  TTuning& m = p.Model({mv}, {cv1, cv2});
  p.Cell(m, 1, 1, 1, "- 1");  // a lone "-" token
  p.Cell(m, 1, 2, 3, "1");
  EXPECT_THROWS_MESSAGE(Configure(m), ModelSetUpError, R"(cell \[1\]\[1\])");
  EXPECT_DOUBLE_EQ(m.Kmodel.at(1, 1), 0);
  EXPECT_DOUBLE_EQ(m.Kmodel.at(1, 2), 3);
  EXPECT_EQ(m.MVI, std::vector<int32_t>{1});
  EXPECT_EQ(m.CVI, (std::vector<int32_t>{1, 2}));
}

// The model is added with AddModel and has no rows or columns. All three entry points must simply
// return.
TEST_F(ModelTest, ModelWithoutRowsOrColumnsDoesNothing) {
  TTuning& m = AddModel(p.proc, 1);
  m.AssociatedVSOrder = 1;
  EXPECT_NO_THROW(Configure(m));
  EXPECT_NO_THROW(StepModel(m, p.proc, 1));
  EXPECT_NO_THROW(ResetModel(m, p.proc));
}

}  // namespace
}  // namespace velmora
