// Tests of the economic functions: value step, lab values, reference and formula checks.
#include "control/economic_function.h"

#include <gtest/gtest.h>

#include <limits>

#include "control/finite_result.h"
#include "controller_fixture.h"
#include "model/ports.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

using testing_support::FakeLabArchive;
using testing_support::TestProcessor;

// The notifier and the fake archive are handed to every evaluation through ports, so tests can
// inspect the messages sent and the archive queries made.
class EFTest : public ::testing::Test {
 protected:
  TestProcessor p;
  RecordingNotifier notifier;
  FakeLabArchive archive;
  LabPorts ports{&notifier, &archive};
};

// Traced: 2 × 3 + 1 = 7 goes into CalcValue and ef.output. ProcValue and CorrValue add the bias:
// 7.5. SSvalue uses x's steady state 4: 2 × 4 + 1 + 0.5 = 9.5.
TEST_F(EFTest, LinearFunctionWritesValueBiasAndSteadyState) {
  const int x = p.Var(kCV, 3);
  p[x].SSvalue = 4;
  const int out = p.Var(kPOV);
  p[out].innovation = 0.5;
  TEF& ef = p.LinearEF({{x, 2}}, 1, out);

  EvaluateEF(p.proc, ef, ports);

  EXPECT_DOUBLE_EQ(p[out].CalcValue, 7);
  EXPECT_DOUBLE_EQ(p[out].ProcValue, 7.5);
  EXPECT_DOUBLE_EQ(p[out].CorrValue, 7.5);
  EXPECT_DOUBLE_EQ(p[out].SSvalue, 9.5);
  EXPECT_DOUBLE_EQ(ef.output, 7);
}

// With no terms, neither the linear nor the expression kind is evaluated, even though "X*2" names
// an existing variable. The output's 42 and ef.output's −1 both survive.
TEST_F(EFTest, FunctionWithoutTermsIsNeverCalculated) {
  const int x = p.Var(kCV, 3, "X");
  const int out = p.Var(kPOV, 42);
  for (uint8_t kind : {kEFLinear, kEFExpression}) {
    TEF& ef = p.LinearEF({}, 5, out);
    ef.typ = kind;
    ef.expression.source = "X*2";
    CheckEFExpression(p.proc, ef);
    ef.output = -1;
    EvaluateEF(p.proc, ef, ports);
    EXPECT_DOUBLE_EQ(p[out].CalcValue, 42) << "kind " << int(kind);
    EXPECT_DOUBLE_EQ(ef.output, -1);
  }
  (void)x;
}

// The expression runs once on values (3 × 2 + 1 = 7) and once on steady values (5 × 2 + 1 = 11).
TEST_F(EFTest, ExpressionFunctionUsesValueAndSteadyValue) {
  const int x = p.Var(kCV, 3, "X");
  p[x].SSvalue = 5;
  const int out = p.Var(kPOV);
  TEF& ef = p.LinearEF({{x, 1}}, 0, out);
  ef.typ = kEFExpression;
  ef.expression.source = "X*2+1";
  EXPECT_EQ(CheckEFExpression(p.proc, ef), "Проверка OK!");

  EvaluateEF(p.proc, ef, ports);
  EXPECT_DOUBLE_EQ(p[out].CalcValue, 7);
  EXPECT_DOUBLE_EQ(p[out].SSvalue, 11);
}

// The failed check leaves the function unusable. Evaluation then writes neither the output
// variable nor ef.output.
TEST_F(EFTest, InvalidExpressionLeavesOutputUntouched) {
  const int x = p.Var(kCV, 3, "X");
  const int out = p.Var(kPOV, 8);
  TEF& ef = p.LinearEF({{x, 1}}, 0, out);
  ef.typ = kEFExpression;
  ef.expression.source = "Nobody*2";
  EXPECT_NE(CheckEFExpression(p.proc, ef), "Проверка OK!");
  ef.output = 9;

  EvaluateEF(p.proc, ef, ports);
  EXPECT_DOUBLE_EQ(p[out].CalcValue, 8);
  EXPECT_DOUBLE_EQ(p[out].SSvalue, 8);
  EXPECT_DOUBLE_EQ(ef.output, 9);
}

// Output 0: the value 2 × 3 = 6 is kept only in ef.output, and the archive is never asked.
TEST_F(EFTest, FunctionWithoutOutputOnlyKeepsItsValue) {
  const int x = p.Var(kCV, 3);
  p[x].LabMode = true;  // no output, so no lab trigger either
  TEF& ef = p.LinearEF({{x, 2}}, 0, 0);
  EvaluateEF(p.proc, ef, ports);
  EXPECT_DOUBLE_EQ(ef.output, 6);
  EXPECT_TRUE(archive.asked.empty());
}

// The term with number 77 matches no variable and adds nothing: 2 × 3 + 1 = 7.
TEST_F(EFTest, MissingTermVariableCountsZero) {
  const int x = p.Var(kCV, 3);
  const int out = p.Var(kPOV);
  TEF& ef = p.LinearEF({{x, 2}}, 1, out);
  ResizeTerms(ef, 2);
  ef.PVID[1] = 77;  // no such variable
  EvaluateEF(p.proc, ef, ports);
  EXPECT_DOUBLE_EQ(p[out].CalcValue, 7);
}

// 1e300 × 1e300 overflows. EvaluateEF throws NonFiniteResult, and all four output fields and
// ef.output keep their old values.
TEST_F(EFTest, NonFiniteValueIsRefusedAndOutputKept) {
  const int x = p.Var(kCV, 1e300);
  const int out = p.Var(kPOV, 5);
  TEF& ef = p.LinearEF({{x, 1e300}}, 0, out);
  ef.output = 2;
  EXPECT_THROWS_MESSAGE(EvaluateEF(p.proc, ef, ports), NonFiniteResult,
                        R"(^economic function .*: .* is (NaN|inf)$)");
  EXPECT_DOUBLE_EQ(p[out].CalcValue, 5);
  EXPECT_DOUBLE_EQ(p[out].ProcValue, 5);
  EXPECT_DOUBLE_EQ(p[out].CorrValue, 5);
  EXPECT_DOUBLE_EQ(p[out].SSvalue, 5);
  EXPECT_DOUBLE_EQ(ef.output, 2);
}

// The value max × 1 is finite, but adding the bias max overflows. That sum is refused as well.
TEST_F(EFTest, FiniteValuePlusHugeInnovationIsRefused) {
  const int x = p.Var(kCV, 1);
  const int out = p.Var(kPOV, 5);
  p[out].innovation = std::numeric_limits<double>::max();
  TEF& ef = p.LinearEF({{x, std::numeric_limits<double>::max()}}, 0, out);
  EXPECT_THROWS_MESSAGE(EvaluateEF(p.proc, ef, ports), NonFiniteResult,
                        R"(^economic function .*: .* is (NaN|inf)$)");
  EXPECT_DOUBLE_EQ(p[out].ProcValue, 5);
}

// Lab values: an output with a sample archived at 10.
class LabTest : public EFTest {
 protected:
  // The output sits at 10 with bias 1, and the archive holds 10 at the sample time under the
  // column "PV<Order>.ProcValue".
  LabTest() {
    x = p.Var(kCV, 1);
    out = p.Var(kPOV, 10);
    p[out].innovation = 1;
    ef = &p.LinearEF({{x, 1}}, 0, out);
    column = "PV" + std::to_string(p[out].Order) + ".ProcValue";
    archive.values[{"05.03.2026 10:00:00", column}] = 10;
  }
  int x = 0, out = 0;
  TEF* ef = nullptr;
  std::string column;
};

// Lab 12 minus archived 10 adds 2 to the bias 1, giving 3. With maxInnovationSize 2, the bias is
// held at 2. LabUpdateTime is cleared each pass so that the second case is not taken as the same
// sample.
TEST_F(LabTest, InnovationMovesByLabMinusArchivedValueWithinMaxSize) {
  struct Case {
    double max_size, innovation;
  };
  for (const Case& c : {Case{100, 3}, Case{2, 2}}) {
    p[out].innovation = 1;
    p[out].maxInnovationSize = c.max_size;
    p[out].LabUpdateTime.clear();
    const LabResult r = ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "12", ports);
    EXPECT_EQ(r.outcome, LabOutcome::Applied);
    EXPECT_DOUBLE_EQ(p[out].innovation, c.innovation) << "maxInnovationSize " << c.max_size;
    EXPECT_EQ(p[out].LabTime, "05.03.2026 10:00:00");
    EXPECT_EQ(p[out].LabUpdateTime, "05.03.2026 10:00:00");
    EXPECT_DOUBLE_EQ(p[out].LabValue, 12);
    EXPECT_DOUBLE_EQ(p[out].LabLastValue, 12);
    EXPECT_EQ(r.label, "05.03.2026 10:00:00 12");
  }
  EXPECT_EQ(archive.asked.back(), "05.03.2026|10:00:00|" + column);
}

// 4 − 10 = −6 would take the bias to −5; it is held at −2.
TEST_F(LabTest, NegativeCorrectionIsCutAtMinusMaxSize) {
  p[out].maxInnovationSize = 2;
  ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "4", ports);
  EXPECT_DOUBLE_EQ(p[out].innovation, -2);
}

// The second call has the same date and time but value text "12,0". It is seen as the same sample,
// so the archive is not asked and the bias does not change.
TEST_F(LabTest, SameSampleTwiceChangesNothingTheSecondTime) {
  ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "12", ports);
  ASSERT_DOUBLE_EQ(p[out].innovation, 3);
  const std::size_t asked = archive.asked.size();
  const LabResult r = ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "12,0", ports);
  EXPECT_EQ(r.outcome, LabOutcome::SameSample);
  EXPECT_DOUBLE_EQ(p[out].innovation, 3);
  EXPECT_EQ(archive.asked.size(), asked);
}

// Each refusal sends exactly one text, to message_list in auto mode or to messages in manual mode.
// The bias stays at 1 and LabUpdateTime at "0".
TEST_F(LabTest, RefusalsGoToTheListInAutoAndToABoxInManual) {
  struct Case {
    const char* value;
    const char* time;
    bool auto_mode;
    LabOutcome outcome;
    std::string_view text;
  };
  const Case cases[] = {
      {"2000", "10:00:00", true, LabOutcome::OutOfLimits, kLabOutOfLimitsText},
      {"-2000", "10:00:00", false, LabOutcome::OutOfLimits, kLabOutOfLimitsText},
      {"12", "11:00:00", true, LabOutcome::NotInArchive, kLabNotInArchiveText},
      {"12", "11:00:00", false, LabOutcome::NotInArchive, kLabNotInArchiveText},
  };
  for (const Case& c : cases) {
    notifier.messages.clear();
    notifier.message_list.clear();
    p[out].LabMode = c.auto_mode;
    const LabResult r = ApplyLabValue(p.proc, *ef, "05.03.2026", c.time, c.value, ports);
    EXPECT_EQ(r.outcome, c.outcome) << c.value << " " << c.time;
    const auto& got = c.auto_mode ? notifier.message_list : notifier.messages;
    const auto& other = c.auto_mode ? notifier.messages : notifier.message_list;
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.text);
    EXPECT_TRUE(other.empty());
    EXPECT_DOUBLE_EQ(p[out].innovation, 1);
    EXPECT_EQ(p[out].LabUpdateTime, "0");
  }
}

// Without an archive, every sample is reported as NotInArchive.
TEST_F(LabTest, WithoutArchiveEverySampleIsUnknown) {
  const LabResult r =
      ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "12", LabPorts{&notifier, nullptr});
  EXPECT_EQ(r.outcome, LabOutcome::NotInArchive);
  EXPECT_DOUBLE_EQ(p[out].innovation, 1);
}

// The archive holds 0 and the limits are wide, so every parsed value is applied. "abc" reads as 0,
// trailing text is ignored, and both the decimal comma and the E exponent are accepted.
TEST_F(LabTest, ValueTextIsReadTolerantly) {
  archive.values[{"05.03.2026 10:00:00", column}] = 0;
  p[out].maxInnovationSize = 1e6;
  p[out].LabHiLimit = 1e6;
  struct Case {
    const char* text;
    double value;
  };
  for (const Case& c : {Case{"1,5", 1.5}, Case{"abc", 0}, Case{"-2.25 t", -2.25}, Case{"1,235E04", 12350}}) {
    p[out].innovation = 0;
    p[out].LabUpdateTime.clear();
    ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", c.text, ports);
    EXPECT_DOUBLE_EQ(p[out].LabLastValue, c.value) << c.text;
  }
}

// In auto mode, the stored LabTime and LabValue are applied before the value step, so CorrValue is
// 1 + 3 = 4. The second evaluation finds LabUpdateTime already equal to LabTime and does not ask
// the archive again.
TEST_F(LabTest, EvaluateTriggersALabSampleOnceInAutoMode) {
  p[out].LabMode = true;
  p[out].LabTime = "05.03.2026 10:00:00";
  p[out].LabValue = 12;
  EvaluateEF(p.proc, *ef, ports);
  EXPECT_DOUBLE_EQ(p[out].innovation, 3);
  EXPECT_EQ(p[out].LabUpdateTime, "05.03.2026 10:00:00");
  // The value step already uses the new bias: x = 1, innovation 3.
  EXPECT_DOUBLE_EQ(p[out].CorrValue, 4);

  const std::size_t asked = archive.asked.size();
  EvaluateEF(p.proc, *ef, ports);
  EXPECT_EQ(archive.asked.size(), asked);
  EXPECT_DOUBLE_EQ(p[out].innovation, 3);
}

// In manual mode, evaluation never applies the stored sample.
TEST_F(LabTest, EvaluateInManualModeDoesNotTrigger) {
  p[out].LabMode = false;
  p[out].LabTime = "05.03.2026 10:00:00";
  p[out].LabValue = 12;
  EvaluateEF(p.proc, *ef, ports);
  EXPECT_TRUE(archive.asked.empty());
  EXPECT_DOUBLE_EQ(p[out].innovation, 1);
}

// Without an output, there is nothing to correct: the result is NoOutput and no message is sent.
TEST_F(LabTest, FunctionWithoutOutputHasNoLabEntry) {
  ef->outputID = 0;
  EXPECT_EQ(ApplyLabValue(p.proc, *ef, "05.03.2026", "10:00:00", "12", ports).outcome, LabOutcome::NoOutput);
  EXPECT_TRUE(notifier.messages.empty());
}

// Removing b moves c and out down by one number. b's order then matches nothing, so its slot gets
// 0. Term 0's order is cleared but its number is kept, so the order is refilled from a.
TEST(EFReferences, OrdersAreAuthoritativeAndNumbersWithoutOrderGetOne) {
  TestProcessor p;
  const int a = p.Var(kCV), b = p.Var(kCV), c = p.Var(kCV), out = p.Var(kPOV);
  TEF& ef = p.LinearEF({{a, 1}, {b, 1}, {c, 1}}, 0, out);
  const int32_t order_c = p[c].Order;
  RemoveVariable(p.proc, b);  // c and out move down by one; b's order matches nothing
  ef.PVorder[0] = 0;          // a number without an order takes the variable's order

  ReconcileEFReferences(p.proc, ef);
  EXPECT_EQ(ef.PVID[0], a);
  EXPECT_EQ(ef.PVorder[0], p[a].Order);
  EXPECT_EQ(ef.PVID[1], 0);
  EXPECT_EQ(ef.PVID[2], c - 1);
  EXPECT_EQ(ef.PVorder[2], order_c);
  EXPECT_EQ(ef.outputID, out - 1);
}

}  // namespace
}  // namespace velmora
