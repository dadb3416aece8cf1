// Steady-state program (ControlMode 2): small problems with hand-computed optima, its run log, bad input.
#include "control/steady_state_lp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/coded_values.h"
#include "optimiser_fixture.h"

namespace velmora {
namespace {

// A ControlMode 2 processor: MVs and CVs tied by one model of linear cells (absolute gains, no
// biases, so relative values are the absolute ones).
struct LpPlant : testing_support::OptimiserPlant {
  LpPlant() : OptimiserPlant(2) {}

  // An MV with its control range, its current plan and the operator's direction.
  int Mv(const char* name, double lo, double hi, double plan = 0, uint8_t direct = kOptNone) {
    const int n = Var(name, kMV, plan, lo, hi);
    proc.var(n).SSvalue = plan;
    proc.var(n).OptimizationDirect = direct;
    mvs.push_back(n);
    return n;
  }
  int Cv(const char* name, double lo, double hi, int priority = 1, double penalty = 10) {
    const int n = Var(name, kCV, 0, lo, hi);
    proc.var(n).priority = priority;
    proc.var(n).Penalty = penalty;
    cvs.push_back(n);
    return n;
  }
  // One model over every MV (rows) and CV (columns); gains[c][r] from MV r to CV c, 0 unlinked.
  TTuning& Gains(const std::vector<std::vector<double>>& gains) {
    TTuning& m = Model(mvs, cvs);
    for (std::size_t c = 0; c < gains.size(); ++c)
      for (std::size_t r = 0; r < gains[c].size(); ++r)
        if (gains[c][r] != 0) Link(m, static_cast<int>(r) + 1, static_cast<int>(c) + 1, gains[c][r]);
    return m;
  }
  int Find(const std::string& name) const {
    for (int n = 1; n <= proc.PVN(); ++n)
      if (proc.var(n).name == name) return n;
    ADD_FAILURE() << "no variable " << name;
    return 1;
  }
  LpOutcome Solve() {
    OptProblem p = SetUpProblemArrays(proc);
    return SolveSteadyState(p, proc);
  }
  static const LpVariable& Of(const LpOutcome& out, int var) {
    for (const LpVariable& u : out.vars)
      if (u.var == var) return u;
    throw std::logic_error("not an unknown of the program");
  }

  std::vector<int> mvs, cvs;
};

constexpr double kTight = 1e-7;

// --- Small problems with hand-computed optima -------------------------------------------------------

struct LpCase {
  const char* name;
  void (*build)(LpPlant&);
  std::vector<std::pair<const char*, double>> plan;     // SSvalue written, by name
  std::vector<std::pair<const char*, double>> givenUp;  // soft limits given up (all others kept)
  std::vector<std::pair<const char*, LpPlace>> places;  // what binds
};

void PrintTo(const LpCase& c, std::ostream* os) { *os << c.name; }

class LpTable : public testing::TestWithParam<LpCase> {};

TEST_P(LpTable, FindsTheOptimumWritesItAndSaysWhatBinds) {
  const LpCase& c = GetParam();
  LpPlant plant;
  c.build(plant);
  const LpOutcome out = plant.Solve();
  ASSERT_EQ(out.status, LpStatus::Optimal) << out.reason;
  for (const LpVariable& u : out.vars) {
    double expected = 0;
    for (const auto& [name, amount] : c.givenUp)
      if (plant.Find(name) == u.var) expected = amount;
    EXPECT_NEAR(u.givenUp, expected, 1e-6) << plant[u.var].name;
  }
  for (const auto& [name, place] : c.places)
    EXPECT_EQ(LpPlant::Of(out, plant.Find(name)).place, place) << name;

  plant.Run();
  for (const auto& [name, value] : c.plan) {
    const TVar& v = plant[plant.Find(name)];
    EXPECT_NEAR(v.SSvalue, value, 1e-6) << name;
    if (v.role == kMV) {
      EXPECT_NEAR(v.CalcValue, value, 1e-6) << name;
    }
  }
  EXPECT_TRUE(plant.Logged("Статус: оптимум")) << plant.log.Text();
}

INSTANTIATE_TEST_SUITE_P(
    HandComputed, LpTable,
    testing::Values(
        // Maximised U meets its own bound 10 before Y = 2U meets its limit 30.
        LpCase{"SingleMVAtItsBound",
               [](LpPlant& p) {
                 p.Mv("U", 0, 10, 3, kOptMax);
                 p.Cv("Y", 0, 30);
                 p.Gains({{2}});
               },
               {{"U", 10}, {"Y", 20}},
               {},
               {{"U", LpPlace::AtUpper}, {"Y", LpPlace::Inside}}},
        // Y1 = U wants U <= 4 (weight 10 x 1 x 1/4 = 2,5), Y2 = U wants U >= 6 (10 x 4 x 1/10 = 4):
        // the heavier Y2 of priority 3 holds, Y1 is given up by 2.
        LpCase{"HigherPriorityHeld",
               [](LpPlant& p) {
                 p.Mv("U", 0, 100, 5);
                 p.Cv("Y1", 0, 4, 1);
                 p.Cv("Y2", 6, 10, 3);
                 p.Gains({{1}, {1}});
               },
               {{"U", 6}, {"Y1", 6}, {"Y2", 6}},
               {{"Y1", 2}},
               {{"Y1", LpPlace::Above}, {"Y2", LpPlace::AtLower}}},
        // The same with the priorities swapped: Y1 weighs 10 x 4 x 1/4 = 10, Y2 10 x 1 x 1/10 = 1.
        LpCase{"PrioritiesSwapped",
               [](LpPlant& p) {
                 p.Mv("U", 0, 100, 5);
                 p.Cv("Y1", 0, 4, 3);
                 p.Cv("Y2", 6, 10, 1);
                 p.Gains({{1}, {1}});
               },
               {{"U", 4}, {"Y1", 4}, {"Y2", 4}},
               {{"Y2", 2}},
               {{"Y1", LpPlace::AtUpper}, {"Y2", LpPlace::Below}}},
        // Y = U1 + U2 held at SV 8 (weight 10 x 1/20 = 0,5 against U1's 1/10 a unit): U1 maximised
        // to 8, U2 at its bottom.
        LpCase{"SetpointHeld",
               [](LpPlant& p) {
                 p.Mv("U1", 0, 10, 1, kOptMax);
                 p.Mv("U2", 0, 10, 1);
                 const int y = p.Cv("Y", 0, 20);
                 p[y].OptimizationDirect = kOptSV;
                 p[y].SV = 8;
                 p.Gains({{1, 1}});
               },
               {{"U1", 8}, {"U2", 0}, {"Y", 8}},
               {},
               {{"U2", LpPlace::AtLower}, {"Y", LpPlace::AtSetpoint}}},
        // Every split of U1 + U2 = 12 earns the same: the plan already there (4, 8) stays, instead of
        // a corner such as (10, 2).
        LpCase{"EqualCostPlansKeepTheCurrentOne",
               [](LpPlant& p) {
                 p.Mv("U1", 0, 10, 4);
                 p.Mv("U2", 0, 10, 8);
                 const int y = p.Cv("Y", 0, 12);
                 p[y].OptimizationDirect = kOptMax;
                 p.Gains({{1, 1}});
               },
               {{"U1", 4}, {"U2", 8}, {"Y", 12}},
               {},
               {{"U1", LpPlace::Inside}, {"U2", LpPlace::Inside}, {"Y", LpPlace::AtUpper}}},
        // No U meets every band. Per unit of U: Y1 = U >= 6 costs 10 x 1/20 = 0,5, Y2 = 3U <= 6 costs
        // 3 x 2 x 1/6 = 1, Y3 = -U <= -5 costs 10 x |1/-5| = 2. The weighted violation is 5 at U = 4,
        // 3,5 at U = 5 (Y1 short by 1, Y2 over by 9) and 4 at U = 6: U = 5.
        LpCase{"BandsThatCannotAllBeMetGiveTheLeastWeightedViolation",
               [](LpPlant& p) {
                 p.Mv("U", 0, 10, 0);
                 p.Cv("Y1", 6, 20);
                 p.Cv("Y2", 0, 6, 1, 2);
                 p.Cv("Y3", -100, -5);
                 p.Gains({{1}, {3}, {-1}});
               },
               {{"U", 5}, {"Y1", 5}, {"Y2", 15}, {"Y3", -5}},
               {{"Y1", 1}, {"Y2", 9}},
               {{"Y1", LpPlace::Below}, {"Y2", LpPlace::Above}, {"Y3", LpPlace::AtUpper}}},
        // Y = U1 + U2 held at 12; U2 is minimised, so U1 goes first, saturates at 5 and U2 makes up
        // the remaining 7 (the search would clip U1 of the least-squares 6 + 6 and miss the setpoint).
        LpCase{"SaturatedMVTheOthersReplan",
               [](LpPlant& p) {
                 p.Mv("U1", 0, 5, 0);
                 p.Mv("U2", 0, 20, 0, kOptMin);
                 const int y = p.Cv("Y", 0, 100);
                 p[y].OptimizationDirect = kOptSV;
                 p[y].SV = 12;
                 p.Gains({{1, 1}});
               },
               {{"U1", 5}, {"U2", 7}, {"Y", 12}},
               {},
               {{"U1", LpPlace::AtUpper}, {"U2", LpPlace::Inside}, {"Y", LpPlace::AtSetpoint}}},
        // An economic function P = 3 U1 - U2 maximised through its direction in use; Y = U1 - U2 <= 6
        // binds: U1 at 10, U2 at 4, P = 26.
        LpCase{"EconomicFunctionMaximised",
               [](LpPlant& p) {
                 const int u1 = p.Mv("U1", 0, 10, 0);
                 const int u2 = p.Mv("U2", 0, 10, 0);
                 p.Cv("Y", 0, 6);
                 p.Gains({{1, -1}});
                 const int out = p.Var("P", kPOV, 0);
                 TEF& ef = AddEF(p.proc, 1);
                 ResizeTerms(ef, 2);
                 ef.PVID = {u1, u2};
                 ef.K = {3, -1};
                 ef.Ctrl = {1, 1};
                 ef.outputID = out;
                 ef.OptimizationDirect = kOptMax;
                 ef.DirectionInUse = true;
               },
               {{"U1", 10}, {"U2", 4}, {"Y", 6}},
               {},
               {{"U1", LpPlace::AtUpper}, {"Y", LpPlace::AtUpper}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Biases, cell offsets and a measured disturbance (at its measurement) enter each CV's row as
// constants; the plan and the ranges are absolute.
TEST(SteadyStateProgram, BiasesOffsetsAndDisturbancesShiftTheRows) {
  LpPlant plant;
  const int u = plant.Mv("U", 0, 50, 10, kOptMax);
  const int d = plant.Var("D", kDV, 1);  // a disturbance's CalcValue is not kept current
  plant[d].SSvalue = 3;                  // its measurement is
  const int y = plant.Cv("Y", 0, 40);
  plant[u].innovation = 1;  // the MV's plan is CalcValue + 1
  plant[y].innovation = 2;
  TTuning& m = plant.Model({u, d}, {y});
  LpPlant::Link(m, 1, 1, 2, 0.5);
  LpPlant::Link(m, 2, 1, 1, 0, 2);
  // Y = 2 (U + 1) + 0,5 + 1 x 3 + 2 <= 40, so U = 16,25 (absolute 17,25).
  plant.Run();
  EXPECT_NEAR(plant[u].CalcValue, 16.25, kTight);
  EXPECT_NEAR(plant[u].SSvalue, 17.25, kTight);
  EXPECT_NEAR(plant[y].SSvalue, 40, kTight);
  EXPECT_DOUBLE_EQ(plant[d].SSvalue, 3);
}

// The plan written is the next run's reference: with the bias jittering as a calibration leaves it,
// equal-cost plans do not alternate from one cycle to the next.
TEST(SteadyStateProgram, EqualCostPlansDoNotChatterAcrossCycles) {
  LpPlant plant;
  const int u1 = plant.Mv("U1", 0, 10, 1);
  const int u2 = plant.Mv("U2", 0, 10, 1);
  const int y = plant.Cv("Y", 0, 12);
  plant[y].OptimizationDirect = kOptMax;
  plant.Gains({{1, 1}});
  plant.Run();
  const double first[] = {plant[u1].SSvalue, plant[u2].SSvalue};
  EXPECT_NEAR(first[0] + first[1], 12, kTight);
  for (int cycle = 1; cycle <= 6; ++cycle) {
    plant[y].innovation = (cycle % 2 ? 1 : -1) * 1e-6;
    plant.Run();
    EXPECT_NEAR(plant[u1].SSvalue, first[0], 2e-6) << "cycle " << cycle;
    EXPECT_NEAR(plant[u2].SSvalue, first[1], 2e-6) << "cycle " << cycle;
  }
}

// An inactive MV is not the plan's to move: it stays a constant at its value, the others re-plan.
TEST(SteadyStateProgram, InactiveMVStaysWhereItIs) {
  LpPlant plant;
  const int u1 = plant.Mv("U1", 0, 10, 2);
  const int u2 = plant.Mv("U2", 0, 10, 2);
  const int y = plant.Cv("Y", 3, 5);
  plant.Gains({{1, 1}});
  plant[u1].ActMode = kModeInactive;
  plant[u1].CalcValue = 4;
  plant.Run();
  EXPECT_DOUBLE_EQ(plant[u1].SSvalue, 2);
  EXPECT_DOUBLE_EQ(plant[u1].CalcValue, 4);
  EXPECT_NEAR(plant[u2].SSvalue, 1, kTight);  // 4 + 1 = 5, the top of Y's range
  EXPECT_NEAR(plant[y].SSvalue, 5, kTight);
}

// --- Run log ------------------------------------------------------------------------------------------

TEST(SteadyStateLog, ShowsStatusCostEveryUnknownWithItsRangeAndWhatIsGivenUp) {
  LpPlant plant;
  plant.Mv("U", 0, 100, 5);
  plant.Cv("Y1", 0, 4, 1);
  plant.Cv("Y2", 6, 10, 3);
  plant.Gains({{1}, {1}});
  plant.Run(12);
  const auto lines = plant.Lines();
  ASSERT_GE(lines.size(), 7u) << plant.log.Text();
  EXPECT_EQ(lines[0], "============ 12 ЛП");
  EXPECT_EQ(lines[1], "Статус: оптимум");
  EXPECT_EQ(lines[2].rfind("Стоимость: 5 (направления 0, штрафы 5, ходы ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "MV U: 6 [0; 100], план был 5");
  EXPECT_EQ(lines[4], "CV Y1: 6 [0; 4] выше предела на 2");
  EXPECT_EQ(lines[5], "CV Y2: 6 [6; 10] на нижнем пределе");
  EXPECT_EQ(lines[6], "Не выдержан предел: Y1 6 выше 4 на 2");
}

TEST(SteadyStateLog, NamesBoundsDirectionsAndSetpoints) {
  LpPlant plant;
  plant.Mv("U1", 0, 10, 1, kOptMax);
  plant.Mv("U2", 0, 10, 1);
  const int y = plant.Cv("Y", 0, 20);
  plant[y].OptimizationDirect = kOptSV;
  plant[y].SV = 8;
  plant.Gains({{1, 1}});
  plant.Run();
  EXPECT_TRUE(plant.Logged("MV U1: 8 [0; 10], план был 1, максимум")) << plant.log.Text();
  EXPECT_TRUE(plant.Logged("MV U2: 0 [0; 10] на нижней границе, план был 1")) << plant.log.Text();
  EXPECT_TRUE(plant.Logged("CV Y: 8 [уставка 8] на уставке")) << plant.log.Text();
  EXPECT_TRUE(plant.Logged("Все пределы выдержаны.")) << plant.log.Text();
}

TEST(SteadyStateLog, EachRunReplacesThePanelsText) {
  LpPlant plant;
  plant.Mv("U", 0, 10, 1, kOptMax);
  plant.Run();
  const std::string first = plant.log.Text();
  plant.Run();
  EXPECT_EQ(plant.log.Text(), first);
}

// --- Bad input and faults -------------------------------------------------------------------------------

struct FaultCase {
  const char* name;
  void (*build)(LpPlant&);  // U (plan and CalcValue 5) and Y (SSvalue 7) are there; it adds the model
  LpStatus status;
  const char* line;  // the log's reason line
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class LpFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(LpFaults, WriteNothingLogTheReasonAndThrow) {
  const FaultCase& c = GetParam();
  LpPlant plant;
  const int u = plant.Mv("U", 0, 10, 5, kOptMax);
  const int y = plant.Cv("Y", 0, 30);
  plant[y].SSvalue = 7;
  c.build(plant);
  EXPECT_EQ(plant.Solve().status, c.status);
  EXPECT_THROW(plant.Run(), std::runtime_error);
  EXPECT_DOUBLE_EQ(plant[u].SSvalue, 5);
  EXPECT_DOUBLE_EQ(plant[u].CalcValue, 5);
  EXPECT_DOUBLE_EQ(plant[y].SSvalue, 7);
  EXPECT_TRUE(plant.Logged(c.line)) << plant.log.Text();
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    BadInput, LpFaults,
    testing::Values(
        FaultCase{"MVBoundsCrossed",
                  [](LpPlant& p) {
                    p.Gains({{2}});
                    p[1].ControlMin = 8;
                    p[1].ControlMax = 3;
                  },
                  LpStatus::InfeasibleBounds, "План не записан: у MV U нижняя граница 8 выше верхней 3"},
        FaultCase{"GainInfinite", [](LpPlant& p) { p.Gains({{kInf}}); }, LpStatus::BadData,
                  "План не записан: коэффициент влияния U на Y не является числом"},
        FaultCase{"GainNaN", [](LpPlant& p) { p.Gains({{kNaN}}); }, LpStatus::BadData,
                  "План не записан: коэффициент влияния U на Y не является числом"},
        FaultCase{"DisturbanceNotANumber",
                  [](LpPlant& p) {
                    const int d = p.Var("D", kDV, 0);
                    p[d].SSvalue = kNaN;  // its measurement
                    p.mvs.push_back(d);
                    p.Gains({{2, 1}}).Ctrl.at(2, 1) = 2;
                  },
                  LpStatus::BadData, "План не записан: значение переменной D не является числом"},
        FaultCase{"NegativePenalty",
                  [](LpPlant& p) {
                    p.Gains({{2}});
                    p[2].Penalty = -1;
                  },
                  LpStatus::BadData,
                  "План не записан: штраф переменной Y не является неотрицательным числом"},
        // Two functions that contradict each other: A = B + 1 and B = A.
        FaultCase{"SolverFindsItInfeasible",
                  [](LpPlant& p) {
                    p.Gains({{2}});
                    const int a = p.Var("A", kPOV, 0), b = p.Var("B", kPOV, 0);
                    for (auto [out, in, c] : {std::tuple{a, b, 1.0}, std::tuple{b, a, 0.0}}) {
                      TEF& ef = AddEF(p.proc, p.proc.EFN() + 1);
                      ResizeTerms(ef, 1);
                      ef.PVID = {in};
                      ef.K = {1};
                      ef.c = c;
                      ef.outputID = out;
                    }
                  },
                  LpStatus::Infeasible,
                  "План не записан: решатель: задача несовместна (функции противоречат друг другу)"},
        // Maximised without any limit: the program has no optimum.
        FaultCase{"SolverFindsItUnbounded",
                  [](LpPlant& p) {
                    p.Gains({{2}});
                    p[1].limited = false;
                    p[2].limited = false;
                  },
                  LpStatus::Unbounded,
                  "План не записан: решатель: задача не ограничена (направление без предела)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyStateProgram, WithoutAFreeMVNothingIsWrittenAndNothingFails) {
  LpPlant plant;
  const int u = plant.Mv("U", 0, 10, 5, kOptMax);
  const int y = plant.Cv("Y", 0, 30);
  plant.Gains({{2}});
  plant[u].ActMode = kModeInactive;
  plant[y].SSvalue = 7;
  EXPECT_NO_THROW(plant.Run());
  EXPECT_DOUBLE_EQ(plant[u].SSvalue, 5);
  EXPECT_DOUBLE_EQ(plant[y].SSvalue, 7);
  EXPECT_TRUE(plant.Logged("Статус: нет свободных MV")) << plant.log.Text();
}

}  // namespace
}  // namespace velmora
