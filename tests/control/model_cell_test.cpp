// Model cells: one table of kinds stepped and questioned, the dead-time line and the set-up rules.
#include "control/model_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "control/dead_time.h"
#include "control/fake_vars.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing_support::FakeVars;

// Input variable 1 ("u", Order 11), output variable 2 ("y", Order 12), and "a" (Order 13).
FakeVars MakeVars(double input = 0, double output = 5) {
  // Variable 3 "a" has CorrValue 2 and SSvalue 5; the expression rows read it as 2 when stepping
  // and as 5 in the steady output.
  FakeVars v;
  v.Add("u", input);
  v.Add("y", output);
  v.Add("a", 2, 5);
  return v;
}

// A cell of the given type wired from "u" (Order 11) to "y" (Order 12), with every other field at
// its default.
TTransferFunction LinkedCell(std::int32_t typ) {
  TTransferFunction cell;
  cell.typ = typ;
  cell.inputOrder = 11;
  cell.OutputOrder = 12;
  return cell;
}

// One cell kind's expectations after a set-up with initialisation at T = 1, and after stepping
// each input in turn.
struct CellCase {
  const char* name;
  std::function<void(TTransferFunction&)> configure;
  double set_up_output;        // output right after the set-up
  std::vector<double> inputs;  // stepped one by one
  std::vector<double> outputs;
  // Expected CellGain and CellOffset, and the last field is CellSteadyOutput for a steady input of
  // 1.
  double gain;
  double offset;
  double steady_at_1;
};

// Names a failing row by its case name.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellTable : public testing::TestWithParam<CellCase> {};

TEST_P(CellTable, SetsUpStepsAndAnswers) {
  const CellCase& c = GetParam();
  FakeVars vars = MakeVars();
  TTransferFunction cell;
  cell.inputOrder = 11;
  cell.OutputOrder = 12;
  // Preset so the rows show which kinds keep the output on set-up (NoLink and code 4 keep 7) and
  // which overwrite it.
  cell.output = 7;
  c.configure(cell);
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_NEAR(cell.output, c.set_up_output, 1e-12) << "after the set-up";
  for (std::size_t i = 0; i < c.inputs.size(); ++i) {
    const double y = StepCell(cell, c.inputs[i], vars);
    EXPECT_NEAR(y, c.outputs[i], 1e-12) << "step " << i + 1;
  }
  EXPECT_NEAR(CellGain(cell, vars), c.gain, 1e-6);
  EXPECT_NEAR(CellOffset(cell), c.offset, 1e-12);
  // For the linear kinds the steady output at input 1 is gain plus offset: Linear gives 2 + 1 = 3,
  // Equality 1 + 0 = 1.
  EXPECT_NEAR(CellSteadyOutput(cell, 1, vars), c.steady_at_1, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellTable,
    testing::Values(CellCase{"NoLink", [](TTransferFunction& c) { c.typ = 0; }, 7, {1, 2}, {0, 0}, 0, 0, 0},
                    CellCase{"UnusedCode4",
                             [](TTransferFunction& c) {
                               // Code 4 has no kind text and, like no link, outputs 0 on each step
                               // whatever k is.
                               c.typ = 4;
                               c.k = 3;
                             },
                             7,
                             {1},
                             {0},
                             0,
                             0,
                             0},
                    // the set-up output is k times the OUTPUT variable's value plus c
                    CellCase{"Linear",
                             [](TTransferFunction& c) {
                               // With y at 5 the set-up output is 2*5 + 1 = 11; the steps give 2*1
                               // + 1 = 3 and 2*2 + 1 = 5.
                               c.typ = 1;
                               c.k = 2;
                               c.c = 1;
                             },
                             11,
                             {1, 2},
                             {3, 5},
                             2,
                             1,
                             3},
                    CellCase{"Equality", [](TTransferFunction& c) { c.typ = 3; }, 5, {1, 2}, {1, 2}, 1, 0, 1},
                    CellCase{"Algebraic",
                             [](TTransferFunction& c) {
                               // The input is ignored: stepping reads a's CorrValue 2, giving 2*2
                               // + 1 = 5, while the steady output 11 matches a's SSvalue, 5*2 + 1.
                               c.typ = 5;
                               c.expression.source = "a*2+1";
                             },
                             5,
                             {1, 9},
                             {5, 5},
                             2,
                             1,
                             11},
                    // W(s) = 2/(10 s + 1), T = 1: c0 = 2/11, d1 = 10/11, y(n) = 2 (1 - (10/11)^n)
                    CellCase{"FirstOrder",
                             [](TTransferFunction& c) {
                               // A transfer cell starts at k times the input variable's value,
                               // here 2*0 = 0.
                               c.typ = 2;
                               c.k = 2;
                               c.num = "1";
                               c.denum = "10 1";
                             },
                             0,
                             {1, 1, 1},
                             {2.0 / 11, 2 * (1 - 100.0 / 121), 2 * (1 - 1000.0 / 1331)},
                             2,
                             0,
                             2},
                    // tau = 1.5 T gives two slots: the filter's output comes out two steps later, plus c
                    CellCase{
                        "FirstOrderWithDeadTime",
                        [](TTransferFunction& c) {
                          // The fourth output, 0.5 + 42/121, is the filter's second value 2(1 -
                          // 100/121) leaving the line.
                          c.typ = 2;
                          c.k = 2;
                          c.c = 0.5;
                          c.num = "1";
                          c.denum = "10 1";
                          c.timeDelay = 1.5;
                        },
                        // the cell starts at its output k*g + c = 0.5; the filter and the line start at
                        // 0.5 - c, and c is added on the way out, so the output holds until the step arrives
                        0.5,
                        {1, 1, 1, 1},
                        {0.5, 0.5, 0.5 + 2.0 / 11, 0.5 + 42.0 / 121},
                        2,
                        0.5,
                        2.5},
                    CellCase{"SecondOrderWithLead",
                             [](TTransferFunction& c) {
                               // The second output 0.75 is c0*1 + c1*1 + d1*0.5, with y2 still 0.
                               c.typ = 2;
                               c.k = 1;
                               c.num = "1 1";
                               c.denum = "1 2 1";
                             },
                             // r = 4, c0 = 2/4, c1 = -1/4, d1 = 4/4, d2 = -1/4
                             0,
                             {1, 1},
                             {0.5, 0.5 - 0.25 + 0.5},
                             1,
                             0,
                             1},
                    CellCase{"Integrating",
                             [](TTransferFunction& c) {
                               c.typ = 2;
                               c.k = 1;
                               c.num = "1";
                               c.denum = "1 0";
                             },
                             // r = 1, c0 = 1, d1 = 1: the output accumulates the input
                             0,
                             {1, 1, 1},
                             {1, 2, 3},
                             2.1e9,
                             0,
                             2.1e9},
                    CellCase{"InitialOutputs",
                             [](TTransferFunction& c) {
                               // The initial list is read oldest first, so the set-up output is
                               // its last entry 4; with zero input each step halves it, 0.5*4 = 2
                               // and then 1.
                               c.typ = 2;
                               c.k = 1;
                               c.denum = "1 1";
                               c.initial = "3 4";
                             },
                             // y2 = 3, y1 = 4, u1 = u2 = 0; c0 = 1/2, d1 = 1/2
                             4,
                             {0, 0},
                             {2, 1},
                             1,
                             0,
                             1},
                    CellCase{"OneInitialOutput",
                             [](TTransferFunction& c) {
                               // Neither num nor denum is given: the single initial output 5 is
                               // the set-up output, and one step with input 1 gives 1, a unit gain
                               // with no lag.
                               c.typ = 2;
                               c.k = 1;
                               c.initial = "5";
                             },
                             5,
                             {1},
                             {1},
                             1,
                             0,
                             1},
                    CellCase{"ExpressionInput",
                             [](TTransferFunction& c) {
                               // The gain 3 is the expression's factor on a, and the steady output
                               // 16 matches a's SSvalue, 5*3 + 1.
                               c.typ = 2;
                               c.k = 5;
                               c.c = 1;
                               c.KFunction = true;
                               c.expression.source = "a*3";
                               c.denum = "1 1";
                             },
                             // k becomes 1; y0 = a*3 + c = 7; the filter sees 6 whatever the input and starts
                             // at 6, so the cell stays at its steady output 7
                             7,
                             {100, 100},
                             {7, 7},
                             3,
                             1,
                             16}));

// Codes 4 and 6 have no text; the table's code 4 row shows such a cell outputs 0.
TEST(Cells, KindTexts) {
  EXPECT_EQ(CellKindText(0), "Нет связи");
  EXPECT_EQ(CellKindText(1), "Лин.функция");
  EXPECT_EQ(CellKindText(2), "Передаточная функция");
  EXPECT_EQ(CellKindText(3), "Равенство");
  EXPECT_EQ(CellKindText(4), "");
  EXPECT_EQ(CellKindText(5), "Алг.функция");
  EXPECT_EQ(CellKindText(6), "");
}

// ASSERT stops at the first cycle that leaves the closed form; after 400 cycles (10/11)^400 is
// negligible, so the last output matches the steady output 2.
TEST(Cells, AUnitStepFollowsTheClosedFormAndSettlesAtTheSteadyOutput) {
  FakeVars vars = MakeVars(0, 0);
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.k = 2;
  cell.num = "1";
  cell.denum = "10 1";
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_NEAR(cell.c0, 2.0 / 11, 1e-15);
  EXPECT_NEAR(cell.d1, 10.0 / 11, 1e-15);
  EXPECT_EQ(cell.G, 2);
  double y = 0;
  for (int n = 1; n <= 400; ++n) {
    y = StepCell(cell, 1, vars);
    ASSERT_NEAR(y, 2 * (1 - std::pow(10.0 / 11, n)), 1e-12) << "step " << n;
  }
  EXPECT_NEAR(y, CellSteadyOutput(cell, 1, vars), 1e-12);
}

// At T = 1 the same cell has c0 = 1/11; at T = 2 it is 4/24, so the coefficients depend on the
// period given to the set-up.
TEST(Cells, SamplingPeriodScalesTheCoefficients) {
  FakeVars vars = MakeVars();
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.k = 1;
  cell.denum = "10 1";
  SetUpCell(cell, true, 2.0, vars);  // r = 1*4 + 10*2 = 24
  EXPECT_NEAR(cell.c0, 4.0 / 24, 1e-15);
  EXPECT_NEAR(cell.d1, 20.0 / 24, 1e-15);
}

TEST(Cells, SetUpResolvesVariablesByOrderAndSeedsTheOutputVariable) {
  FakeVars vars = MakeVars(3, 0);
  // The added variable is number 4 and gets Order 11 as well, so the lookup by Order picks it over
  // variable 1.
  vars[vars.Add("u", 4)].order = 11;  // 4: a later variable with the same Order wins
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.inputID = 77;
  cell.k = 2;
  cell.c = 1;
  SetUpCell(cell, true, 1.0, vars);
  // The stale inputID 77 is replaced by the number found from inputOrder.
  EXPECT_EQ(cell.inputID, 4);
  EXPECT_EQ(cell.outputID, 2);
  EXPECT_EQ(cell.output, 9);  // k * 4 + c
  EXPECT_EQ(cell.u1, 4);
  EXPECT_EQ(vars[2].CalcValue, 9);  // the output variable had no value yet

  // With a CorrValue set, the output variable counts as having a value, so a second set-up leaves
  // its CalcValue at 0.
  vars[2].CorrValue = 1;
  vars[2].CalcValue = 0;
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_EQ(vars[2].CalcValue, 0);  // a variable with a value keeps its CalcValue

  // An Order no variable has leaves the cell without input: inputID becomes 0 and the output is c
  // = 1.
  cell.inputOrder = 999;
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_EQ(cell.inputID, 0);
  EXPECT_EQ(cell.output, 1);  // no input variable: g = 0
}

// After five steps the cell has state; the set-up without initialisation recomputes the
// coefficients from the new k and denum (r = 4 + 1 = 5, c0 = 3/5, d1 = 4/5), keeps the filter
// state and dead-time line, and takes the output from y1.
TEST(Cells, SetUpWithoutInitialisingKeepsStateGainAndDeadTime) {
  FakeVars vars = MakeVars();
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.k = 2;
  cell.num = "1";
  cell.denum = "10 1";
  cell.timeDelay = 3;
  SetUpCell(cell, true, 1.0, vars);
  for (int i = 0; i < 5; ++i) StepCell(cell, 1, vars);
  const TTransferFunction before = cell;
  cell.denum = "4 1";
  cell.k = 3;
  SetUpCell(cell, false, 1.0, vars);
  EXPECT_NEAR(cell.c0, 3.0 / 5, 1e-15);
  EXPECT_NEAR(cell.d1, 4.0 / 5, 1e-15);
  EXPECT_EQ(cell.G, before.G);
  EXPECT_EQ(cell.u1, before.u1);
  EXPECT_EQ(cell.y1, before.y1);
  EXPECT_EQ(cell.y2, before.y2);
  EXPECT_EQ(cell.deadTime.line, before.deadTime.line);
  EXPECT_EQ(cell.deadTime.position, before.deadTime.position);
  EXPECT_EQ(cell.output, before.y1);
}

// KFunction makes the expression the input and forces k to 1, so the 42 is discarded.
TEST(Cells, ExpressionInputForcesUnitGain) {
  FakeVars vars = MakeVars();
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.KFunction = true;
  cell.k = 42;
  cell.expression.source = "a";
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_EQ(cell.k, 1);
  EXPECT_TRUE(cell.expression.valid);
}

// "nothing" names no variable, so the expression is marked invalid and the cell gives only its
// offset c, 0 here.
TEST(Cells, AFailedExpressionCarriesOnlyTheOffset) {
  FakeVars vars = MakeVars();
  TTransferFunction cell = LinkedCell(kCellAlgebraic);
  cell.expression.source = "a+nothing";
  SetUpCell(cell, true, 1.0, vars);
  EXPECT_FALSE(cell.expression.valid);
  EXPECT_EQ(StepCell(cell, 5, vars), 0);
}

// Three steps with input 10 first move the state away from 6, so the reset's effect is visible.
TEST(Cells, ResetFillsStateAndDeadTime) {
  FakeVars vars = MakeVars(3);
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.k = 1;
  cell.denum = "2 1";
  cell.timeDelay = 4;
  SetUpCell(cell, true, 1.0, vars);
  for (int i = 0; i < 3; ++i) StepCell(cell, 10, vars);
  vars[1].CorrValue = 6;
  // The reset fills the past inputs and outputs and every dead-time slot with the given value;
  // with gain 1 a constant 6 then keeps the output at 6.
  ResetCellState(cell, 6, vars);
  EXPECT_EQ(cell.u1, 6);
  EXPECT_EQ(cell.u2, 6);
  EXPECT_EQ(cell.y1, 6);
  EXPECT_EQ(cell.y2, 6);
  for (double v : cell.deadTime.line) EXPECT_EQ(v, 6);
  // At rest: a constant input equal to the state keeps the output where it was reset.
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(StepCell(cell, 6, vars), 6, 1e-12);

  // For a linear cell the reset leaves y1 at 0.
  TTransferFunction linear = LinkedCell(kCellLinear);
  ResetCellState(linear, 6, vars);
  EXPECT_EQ(linear.y1, 0);
}

// One set of bad set-up inputs: texts for num, denum and initial, a sampling period and a dead
// time.
struct BadTexts {
  const char* num;
  const char* denum;
  const char* initial;
  double timeStep;
  double timeDelay;
};

// 400 nines lie beyond the double range, so parsing fails; 308 nines fit, about 1e308, but divided
// by 1e-7 they overflow.
const std::string kHuge(400, '9');
const std::string kLarge(308, '9');

class SetUpFailures : public testing::TestWithParam<BadTexts> {};

// A good set-up and one step come first, so the test shows that a failing set-up clears the
// earlier state instead of keeping it.
TEST_P(SetUpFailures, ThrowAndLeaveTheCellInert) {
  const BadTexts& b = GetParam();
  FakeVars vars = MakeVars(2);
  TTransferFunction cell = LinkedCell(kCellTransfer);
  cell.k = 1;
  cell.c = 0.25;
  cell.num = "1";
  cell.denum = "1 1";
  cell.timeDelay = 2;
  SetUpCell(cell, true, 1.0, vars);
  StepCell(cell, 1, vars);
  cell.num = b.num;
  cell.denum = b.denum;
  cell.initial = b.initial;
  cell.timeDelay = b.timeDelay;
  // Any of the listed messages is accepted, since the rows fail at different checks.
  EXPECT_THROWS_MESSAGE(
      SetUpCell(cell, true, b.timeStep, vars), CellSetUpError,
      R"(not a valid number|not a positive number|not a finite number|is not finite|no finite filter|zero divisor)");
  EXPECT_EQ(cell.G, 0);
  EXPECT_EQ(cell.output, 0);
  EXPECT_EQ(CellGain(cell, vars), 0);
  // After the failure the cell gives only its offset c = 0.25, even for an input of 1e6.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StepCell(cell, 1e6, vars), 0.25);
  EXPECT_EQ(CellSteadyOutput(cell, 1e6, vars), 0.25);
}

// In the r = 0 rows there is no filter divisor; in the last row the dead time over the period,
// 1e300 / 1e-320, exceeds the double range.
INSTANTIATE_TEST_SUITE_P(Cells, SetUpFailures,
                         testing::Values(BadTexts{"1", "0 0 0", "", 1, 0},  // r = 0
                                         BadTexts{"1", "1 -1", "", 1, 0},   // r = T - 1 = 0
                                         BadTexts{"1", "- 1", "", 1, 0},    // a lone "-"
                                         BadTexts{"- 2", "1", "", 1, 0}, BadTexts{"1", "1", ". 1", 1, 0},
                                         BadTexts{"1", kHuge.c_str(), "", 1, 0},           // out of range
                                         BadTexts{kLarge.c_str(), "0,0000001", "", 1, 0},  // overflow
                                         BadTexts{"1", "1", "", 0, 0},  // no sampling period
                                         BadTexts{"1", "1", "", 1e-320, 1e300}));

// One text and the numbers ParseNumberList must return for it.
struct ListCase {
  const char* text;
  std::vector<double> numbers;
};

class NumberLists : public testing::TestWithParam<ListCase> {};

TEST_P(NumberLists, Parse) { EXPECT_EQ(ParseNumberList(GetParam().text), GetParam().numbers); }

// The rows show the parsing rules: a comma is a decimal point, letters are skipped, only the first
// separator in a token counts (1.2.3 is 1.23), a minus inside a token and a tab are dropped so 1-2
// and 1\t2 read 12, and 3e5 reads 35.
INSTANTIATE_TEST_SUITE_P(Cells, NumberLists,
                         testing::Values(ListCase{"", {}}, ListCase{"1,5 2", {1.5, 2}},
                                         ListCase{"a1 2", {1, 2}}, ListCase{"  10   1 ", {10, 1}},
                                         ListCase{"1.2.3", {1.23}}, ListCase{"1,2.3", {1.23}},
                                         ListCase{"-1 -2.5", {-1, -2.5}}, ListCase{"1-2", {12}},
                                         ListCase{"5 -", {5}}, ListCase{"-.5", {-0.5}},
                                         ListCase{"1\t2", {12}}, ListCase{"3e5", {35}}));

// The list keeps the first 101 numbers, so its last is 101, and the tokens after them are never
// checked.
TEST(NumberLists, KeepAtMost101Numbers) {
  std::string text;
  for (int i = 1; i <= 150; ++i) text += std::to_string(i) + " ";
  text += "- x";  // beyond the room: ignored, not an error
  const std::vector<double> list = ParseNumberList(text);
  ASSERT_EQ(list.size(), 101u);
  EXPECT_EQ(list.back(), 101);
}

// Each message quotes the token without digits and the whole text.
TEST(NumberLists, TokensWithoutDigitsAreErrors) {
  EXPECT_THROWS_MESSAGE(ParseNumberList("- 1"), CellSetUpError,
                        test::Exactly("'-' is not a valid number in \"- 1\""));
  EXPECT_THROWS_MESSAGE(ParseNumberList("1 ."), CellSetUpError,
                        test::Exactly("'.' is not a valid number in \"1 .\""));
  // The token is matched by a pattern, so this check does not fix which part of "-," is reported.
  EXPECT_THROWS_MESSAGE(ParseNumberList("1 -, 2"), CellSetUpError,
                        R"(^'.*' is not a valid number in "1 -, 2"$)");
}

// Dead time over the sampling period, with the expected slot count and decimation.
struct DeadTimeCase {
  double tau_over_T;
  std::int32_t slots;
  std::int32_t decimation;
};

class DeadTimeSizes : public testing::TestWithParam<DeadTimeCase> {};

TEST_P(DeadTimeSizes, FromTauOverT) {
  const DeadTimeCase& c = GetParam();
  TDeadTime line;
  // T is 0.5, so tau is the ratio times 0.5; every slot starts at the fill value 7 and the
  // position at 1.
  ASSERT_TRUE(SetUpDeadTime(line, c.tau_over_T * 0.5, 0.5, 7));
  EXPECT_EQ(line.slots, c.slots);
  EXPECT_EQ(line.decimation, c.decimation);
  EXPECT_EQ(line.line.size(), static_cast<std::size_t>(c.slots));
  EXPECT_EQ(line.position, 1);
  for (double v : line.line) EXPECT_EQ(v, 7);
}

INSTANTIATE_TEST_SUITE_P(Cells, DeadTimeSizes,
                         testing::Values(DeadTimeCase{0, 0, 1}, DeadTimeCase{0.4, 1, 1},
                                         DeadTimeCase{1.5, 2, 1}, DeadTimeCase{2, 2, 1},
                                         DeadTimeCase{3, 4, 1}, DeadTimeCase{60, 60, 1},
                                         DeadTimeCase{999.6, 1000, 1}, DeadTimeCase{1000.6, 500, 2},
                                         DeadTimeCase{2000, 1000, 2}, DeadTimeCase{2999, 1000, 3},
                                         DeadTimeCase{1e12, 1000, 1000000000},
                                         DeadTimeCase{1e15, 1000, 2147483647}));

// A negative dead time returns true and keeps the line's contents and position, including the
// value stepped in before.
TEST(DeadTime, NegativeTauLeavesTheLineAlone) {
  TDeadTime line;
  SetUpDeadTime(line, 3, 1, 1);
  StepDeadTime(line, 5);
  const TDeadTime before = line;
  EXPECT_TRUE(SetUpDeadTime(line, -1, 1, 9));
  EXPECT_EQ(line.line, before.line);
  EXPECT_EQ(line.position, before.position);
}

TEST(DeadTime, DelaysByTheSlotCount) {
  TDeadTime line;
  // The line is filled with -1, so the first four outputs come from the fill and input 1 comes out
  // on the fifth step.
  SetUpDeadTime(line, 3, 1, -1);  // 3.5 rounds to 4 slots
  const std::vector<double> out = {StepDeadTime(line, 1), StepDeadTime(line, 2), StepDeadTime(line, 3),
                                   StepDeadTime(line, 4), StepDeadTime(line, 5), StepDeadTime(line, 6)};
  EXPECT_EQ(out, (std::vector<double>{-1, -1, -1, -1, 1, 2}));
}

TEST(DeadTime, OneSlotIsNoDelay) {
  TDeadTime line;
  // With one slot the input comes out on the same step.
  SetUpDeadTime(line, 0.4, 1, 0);
  EXPECT_EQ(line.slots, 1);
  EXPECT_EQ(StepDeadTime(line, 3), 3);
}

TEST(DeadTime, DecimationStoresEverySecondInput) {
  TDeadTime line;
  // 2000 periods would need 2000 slots, so decimation 2 gives 1000: the fill lasts 2000 steps,
  // then each stored input (2, 4, ...) is held for two steps.
  SetUpDeadTime(line, 2000, 1, -1);
  for (int s = 1; s <= 2000; ++s) ASSERT_EQ(StepDeadTime(line, s), -1) << "step " << s;
  EXPECT_EQ(StepDeadTime(line, 2001), 2);
  EXPECT_EQ(StepDeadTime(line, 2002), 2);
  EXPECT_EQ(StepDeadTime(line, 2003), 4);
}

TEST(DeadTime, AHandEditedLineNeverReadsOutsideItsStorage) {
  TDeadTime line;
  // Hand-set fields with no storage: the step passes its input straight through.
  line.slots = 5;
  line.position = 3;
  EXPECT_EQ(StepDeadTime(line, 4), 4);  // no storage: no delay
  line.line.assign(5, 1);
  // A position beyond the five slots is brought back into range; the read gives the stored 1 and
  // the position ends at 2.
  line.position = 9;
  EXPECT_EQ(StepDeadTime(line, 4), 1);
  EXPECT_EQ(line.position, 2);
}

}  // namespace
}  // namespace velmora
