// Tests of the application, processor and variable-set records and their capacities.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "model/application_record.h"
#include "model/coded_values.h"
#include "model/processor_vars.h"
#include "support/throws_message.h"

namespace velmora {
namespace {

// Each call to CreateApplication returns the new application's 1-based number, which is also the
// new count. The test expects the limit to be 20 and the refused call to throw CapacityError
// naming "applications". The name of application i is the fixed prefix followed by i.
TEST(Applications, NamedByCountAndLimitedToTwenty) {
  TContext ctx;
  for (int i = 1; i <= kMaxApplications; ++i) EXPECT_EQ(CreateApplication(ctx), i);
  EXPECT_EQ(ctx.apps[3].name, "Приложение 3");
  EXPECT_EQ(ctx.CurApp, 20);
  // FAIL() ends the test at once, so reaching it means the 21st call returned instead of throwing.
  try {
    CreateApplication(ctx);
    FAIL() << "a 21st application was created";
  } catch (const CapacityError& e) {
    EXPECT_EQ(e.limit(), 20);
    EXPECT_EQ(e.collection(), "applications");
  }
  // The count must still be 20 after the refusal, so the refused call added nothing.
  EXPECT_EQ(ctx.AppN(), 20);
}

// With three applications and the third one current, removing application 2 moves the third down
// into slot 2 with its name unchanged. CurApp drops from 3 to 2, and CycleProcessor is cleared
// because it pointed into the removed application. Removing application 2 again removes the
// current one, so CurApp falls to 0 instead of moving.
TEST(Applications, RemovalClosesTheGapAndMovesTheSelection) {
  TContext ctx;
  for (int i = 0; i < 3; ++i) CreateApplication(ctx);
  ctx.CurApp = 3;
  // AddProcessor returns a reference to the processor it inserted at the given number, so its
  // address can be stored as CycleProcessor.
  TProcessor& p = AddProcessor(ctx.apps[2], 1);
  ctx.CycleProcessor = &p;
  RemoveApplication(ctx, 2);
  EXPECT_EQ(ctx.AppN(), 2);
  EXPECT_EQ(ctx.apps[2].name, "Приложение 3");
  EXPECT_EQ(ctx.CurApp, 2);
  EXPECT_EQ(ctx.CycleProcessor, nullptr);
  RemoveApplication(ctx, 2);
  EXPECT_EQ(ctx.CurApp, 0);
}

// The last three arguments of Select are taken here as application number, processor number and
// selection number. Selecting variable set 4 of processor 2 in application 2 makes that processor
// current and the selected one.
TEST(Selection, NumbersAndTheCurrentProcessorMoveTogether) {
  TContext ctx;
  CreateApplication(ctx);
  CreateApplication(ctx);
  AddProcessor(ctx.apps[2], 1);
  TProcessor& p2 = AddProcessor(ctx.apps[2], 2);
  Select(ctx, kSelVarSet, 2, 2, 4);
  EXPECT_EQ(ctx.CurProcessor, &p2);
  EXPECT_EQ(SelectedProcessor(ctx), &p2);
  EXPECT_EQ(ctx.SelNumber, 4);
  // An application node keeps the console's processor.
  Select(ctx, kSelApplication, 1, 0, 1);
  EXPECT_EQ(ctx.CurApp, 1);
  EXPECT_EQ(ctx.CurProc, 0);
  EXPECT_EQ(ctx.CurProcessor, &p2);
  EXPECT_EQ(SelectedProcessor(ctx), nullptr);
  // Numbers that name nothing clear it all.
  const std::pair<int, int> invalid[] = {{3, 0}, {0, 0}, {2, 3}, {2, -1}};
  for (const auto& [a, p] : invalid) {
    // A valid selection is restored before each case so that the reset caused by the invalid
    // numbers can be seen.
    Select(ctx, kSelProcessor, 2, 2, 2);
    Select(ctx, kSelProcessor, a, p, 1);
    // CurApp, CurProc, SelKind and SelNumber are expected to be cleared, and the four are checked
    // together through their sum.
    EXPECT_EQ(ctx.CurApp + ctx.CurProc + ctx.SelKind + ctx.SelNumber, 0) << a << "/" << p;
    EXPECT_EQ(ctx.CurProcessor, nullptr) << a << "/" << p;
  }
}

// Removing processor 1 of 3 renumbers processor 3 as 2. CurProc, SelNumber and CycleProc follow it
// from 3 to 2, and the pointers still equal &third, so the object keeps its address. Removing
// processor 2, which is now selected, drops the selection to its application node and clears the
// cycle processor.
TEST(Selection, FollowsItsProcessorOrLeavesARemovedOne) {
  TContext ctx;
  // CreateApplication's return value is used directly as the index into ctx.apps.
  TApp& app = ctx.apps[CreateApplication(ctx)];
  for (int p = 1; p <= 3; ++p) AddProcessor(app, p);
  TProcessor& third = app.proc(3);
  Select(ctx, kSelProcessor, 1, 3, 3);
  ctx.CycleApp = 1;
  ctx.CycleProc = 3;
  ctx.CycleProcessor = &third;
  RemoveProcessor(ctx, 1, 1);
  EXPECT_EQ(ctx.CurProc, 2);
  EXPECT_EQ(ctx.SelNumber, 2);
  EXPECT_EQ(ctx.CurProcessor, &third);
  EXPECT_EQ(ctx.CycleProc, 2);
  RemoveProcessor(ctx, 1, 2);
  EXPECT_EQ(ctx.CurApp, 1);
  EXPECT_EQ(ctx.CurProc, 0);
  EXPECT_EQ(ctx.SelKind, kSelApplication);
  EXPECT_EQ(ctx.CurProcessor, nullptr);
  EXPECT_EQ(ctx.CycleProc, 0);
  EXPECT_EQ(ctx.CycleProcessor, nullptr);
}

// AddProcessor takes Order from the application's OrderN counter plus one and stores the new value
// back, so a counter of 4 gives Order 5 and then 6. The second processor, inserted at number 1,
// pushes the first to number 2. An unknown order maps to number 0, and number 0 maps to order 0.
TEST(Processors, OrderFollowsTheApplicationsCounter) {
  TApp app;
  app.OrderN = 4;
  TProcessor& p = AddProcessor(app, 1);
  EXPECT_EQ(p.Order, 5);
  EXPECT_EQ(app.OrderN, 5);
  TProcessor& q = AddProcessor(app, 1);  // inserted in front
  EXPECT_EQ(&app.proc(2), &p);
  EXPECT_EQ(ProcNumberByOrder(app, 6), 1);
  EXPECT_EQ(ProcNumberByOrder(app, 99), 0);
  EXPECT_EQ(ProcOrderByNumber(app, 0), 0);
  EXPECT_EQ(ProcOrderByNumber(app, 1), q.Order);
}

TEST(Processors, NewProcessorDefaults) {
  TProcessor p;
  EXPECT_EQ(p.name, "Процессор");
  EXPECT_EQ(p.ProcPeriod, 1);
  EXPECT_EQ(p.ProcPeriodSteps, 1);
  EXPECT_EQ(p.VesCV, 10);
  EXPECT_EQ(p.Penalty, 15);
  EXPECT_TRUE(p.OPCrefresh);
  EXPECT_TRUE(p.OpcRefreshRequest);
  EXPECT_EQ(p.StepCountdown, 1);
  EXPECT_EQ(p.diag.numOfParts, 4);
  EXPECT_EQ(p.diag.NameList[3], "OPCWrite");
  // self is expected to point back at the object it belongs to.
  EXPECT_EQ(p.self, &p);
  EXPECT_EQ(p.trends.curPage, 1);
  // All seven collection counts of a new processor add up to zero.
  EXPECT_EQ(p.PVN() + p.VSN() + p.EFN() + p.TunN() + p.LinkN() + p.WDNum() + p.ServerN(), 0);
}

TEST(Processors, VariablesAreNamedAndOrdered) {
  TProcessor p;
  for (int i = 0; i < 7; ++i) AddVariable(p);
  EXPECT_EQ(p.var(7).name, "Var7");
  EXPECT_EQ(p.var(7).Order, 7);
  RemoveVariable(p, 2);
  EXPECT_EQ(AddVariable(p), 7);
  EXPECT_EQ(p.var(7).name, "Var7");
  EXPECT_EQ(p.var(7).Order, 8);  // Orders never repeat
  EXPECT_EQ(p.PVOrderN, 8);

  // Order 3 belonged to Var3, which now sits at number 2, while order 2 was removed and maps to 0.
  EXPECT_EQ(VarNumberByOrder(p, 3), 2);
  EXPECT_EQ(VarNumberByOrder(p, 2), 0);  // removed
  EXPECT_EQ(VarOrderByNumber(p, 0), 0);
  EXPECT_EQ(VarNumberByName(p, "Var4"), 3);
  EXPECT_EQ(VarNumberByName(p, ""), 0);
  // Giving number 5 the same name as number 3 shows that lookup by name returns the highest
  // matching number.
  p.var(5).name = "Var4";
  EXPECT_EQ(VarNumberByName(p, "Var4"), 5);  // last match wins
  EXPECT_EQ(VarOrderByName(p, "Var4"), p.var(5).Order);
  EXPECT_EQ(VarNumberByName(p, "var4"), 0);  // names compare exactly
}

// Only numbers 1..PVN reach a variable. Outside that range GetCorrValue returns 0 and SetCalcValue
// does nothing, which is why the write to number 5 leaves variable 1 at 4.
TEST(Processors, CalcAndCorrValueIgnoreNumbersOutsideTheList) {
  TProcessor p;
  AddVariable(p);
  p.var(1).CorrValue = 2.5;
  EXPECT_EQ(GetCorrValue(p, 1), 2.5);
  EXPECT_EQ(GetCorrValue(p, 0), 0);
  EXPECT_EQ(GetCorrValue(p, 2), 0);
  SetCalcValue(p, 1, 4);
  SetCalcValue(p, 5, 4);
  EXPECT_EQ(p.var(1).CalcValue, 4);
}

// Every collection refuses the element past its capacity and keeps what it had.
TEST(Processors, CapacitiesAreRefusedWithoutHalfAdding) {
  // Each case pairs the collection name expected in the error with an adder and a counter. Adders
  // pass count + 1 so that every element is appended at the end.
  struct Case {
    const char* what;
    int capacity;
    std::function<void(TProcessor&)> add;
    std::function<int(const TProcessor&)> count;
  };
  const Case cases[] = {
      {"variables", kMaxVariables, [](TProcessor& p) { AddVariable(p); }, [](auto& p) { return p.PVN(); }},
      {"variable sets", kMaxVarSets, [](TProcessor& p) { AddVarSet(p, p.VSN() + 1); },
       [](auto& p) { return p.VSN(); }},
      {"economic functions", kMaxEFs, [](TProcessor& p) { AddEF(p, p.EFN() + 1); },
       [](auto& p) { return p.EFN(); }},
      {"models", kMaxModels, [](TProcessor& p) { AddModel(p, p.TunN() + 1); }, [](auto& p) { return p.TunN(); }},
      {"links", kMaxLinks, [](TProcessor& p) { AddLink(p, p.LinkN() + 1); }, [](auto& p) { return p.LinkN(); }},
      {"MV watchdog links", kMaxWDLinks, [](TProcessor& p) { AddWDLink(p, p.WDNum() + 1); },
       [](auto& p) { return p.WDNum(); }},
      {"OPC server entries", kMaxServers, [](TProcessor& p) { AddServer(p, p.ServerN() + 1); },
       [](auto& p) { return p.ServerN(); }},
  };
  for (const auto& c : cases) {
    TProcessor p;
    for (int i = 0; i < c.capacity; ++i) c.add(p);
    // PVOrderN is read after filling, so the comparison below checks only that the refused add
    // took no order number.
    const int32_t orders = p.PVOrderN;
    try {
      c.add(p);
      ADD_FAILURE() << c.what << ": element past the capacity was added";
    } catch (const CapacityError& e) {
      EXPECT_EQ(e.collection(), c.what);
      EXPECT_EQ(e.limit(), c.capacity);
      // The limit must also appear as digits in the error text.
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.capacity)), std::string::npos);
    }
    EXPECT_EQ(c.count(p), c.capacity) << c.what;
    EXPECT_EQ(p.PVOrderN, orders) << c.what;
  }
}

// SetLinkCount and SetWDLinkCount check the requested count, refusing both a count over the limit
// and a negative one with the same message. The messages give limits of 100 and 30. Growing to
// three links fills the new entries with LinkDir 1, Attr "Value" and ReadText "-".
TEST(Processors, CountsSetDirectlyAreCheckedToo) {
  TProcessor p;
  EXPECT_THROWS_MESSAGE(SetLinkCount(p, kMaxLinks + 1), CapacityError,
                        test::Exactly("cannot add to links: the limit is 100"));
  EXPECT_THROWS_MESSAGE(SetWDLinkCount(p, -1), CapacityError,
                        test::Exactly("cannot add to MV watchdog links: the limit is 30"));
  SetLinkCount(p, 3);
  EXPECT_EQ(p.links[2].LinkDir, 1);
  EXPECT_EQ(p.links[2].Attr, "Value");
  EXPECT_EQ(p.links[2].ReadText, "-");
}

// AddMember(set, id, order, essential) appends to the parallel VarID, VarOrder and Essential
// lists, so here member i has order 10 * i and only member 3 is essential. AddMember and
// ResizeMembers refuse past 100 with one message that includes the set's name.
TEST(VarSets, MembersStayInStepAndAreLimited) {
  TVarSet set;
  EXPECT_EQ(set.name, "Набор");
  EXPECT_EQ(set.comment, "Набор переменных");
  for (int i = 1; i <= kMaxSetMembers; ++i) AddMember(set, i, i * 10, i == 3);
  EXPECT_THROWS_MESSAGE(AddMember(set, 1, 1), CapacityError,
                        test::Exactly("cannot add to members of variable set Набор: the limit is 100"));
  EXPECT_THROWS_MESSAGE(ResizeMembers(set, 101), CapacityError,
                        test::Exactly("cannot add to members of variable set Набор: the limit is 100"));
  EXPECT_EQ(set.VarN(), 100);
  // After member 2 is removed, the old member 3 (order 30, essential) moves to zero-based index 1
  // in every parallel list.
  RemoveMember(set, 2);
  EXPECT_EQ(set.VarOrder[1], 30);
  EXPECT_TRUE(set.Essential[1]);
  // Shrinking to 5 cuts all parallel lists, not just VarID.
  ResizeMembers(set, 5);
  EXPECT_EQ(set.VarID.size(), 5u);
  EXPECT_EQ(set.Essential.size(), 5u);
}

// cells.at takes a 1-based row and column and throws std::out_of_range outside the current size.
// Growing from 2 x 3 to 3 x 4 keeps cell (2, 3) and gives new cells kCellNoLink. K0 follows the
// column count (4) and HVID follows the row count (3). More than 100 rows is refused, and the
// message names the model.
TEST(Models, ResizeKeepsCellsAndSizesEveryTable) {
  TTuning m;
  EXPECT_EQ(m.name, "Конфигурация");
  ResizeModel(m, 2, 3);
  m.cells.at(2, 3).k = 7;
  ResizeModel(m, 3, 4);
  EXPECT_EQ(m.cells.at(2, 3).k, 7);
  EXPECT_EQ(m.cells.at(3, 4).typ, kCellNoLink);
  EXPECT_EQ(m.MVFilter1[2].typ, kCellTransfer);
  EXPECT_EQ(m.MVFilter1[2].num, "1");
  EXPECT_EQ(m.K0.size(), 4u);
  EXPECT_EQ(m.HVID.size(), 3u);
  EXPECT_THROW(m.cells.at(4, 1), std::out_of_range);
  EXPECT_THROWS_MESSAGE(ResizeModel(m, 101, 1), CapacityError,
                        test::Exactly("cannot add to rows of model Конфигурация: the limit is 100"));
}

// ResizeTerms fills new coefficients with 1. The refusal is matched by a regular expression
// because the default function name is not asserted here.
TEST(EconomicFunctions, TermsDefaultToUnitCoefficients) {
  TEF ef;
  EXPECT_EQ(ef.ActMode, kModeInactive);
  ResizeTerms(ef, 3);
  EXPECT_EQ(ef.K, (std::vector<double>{1, 1, 1}));
  EXPECT_THROWS_MESSAGE(ResizeTerms(ef, 101), CapacityError,
                        R"(^cannot add to terms of economic function .*: the limit is 100$)");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// ProcessorVars works on the processor it was built from, so its writes show in p.var. Number 3 is
// past the two variables, so that write is dropped. Number 0 reads as 0.
TEST(ProcessorVarsTest, ReadsAndWritesByNumberAndIgnoresOthers) {
  TProcessor p;
  AddVariable(p);
  AddVariable(p);
  p.var(2).name = "FIC101";
  ProcessorVars vars(p);
  vars.SetValue(2, ValueKind::CorrValue, 3.5);
  vars.SetValue(3, ValueKind::CorrValue, 9);
  EXPECT_EQ(p.var(2).CorrValue, 3.5);
  EXPECT_EQ(vars.Value(2, ValueKind::CorrValue), 3.5);
  EXPECT_EQ(vars.Value(0, ValueKind::ProcValue), 0);
  EXPECT_EQ(vars.NumberByName("FIC101"), 2);
  EXPECT_EQ(vars.OrderOf(2), 2);
  EXPECT_EQ(vars.Count(), 2);
}

}  // namespace
}  // namespace velmora
