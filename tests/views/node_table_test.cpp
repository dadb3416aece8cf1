// Tests of the node table: tree order, what a click selects, finding the selected node.
#include "views/node_table.h"

#include <gtest/gtest.h>

#include "views_fixture.h"

namespace velmora::views {
namespace {

using NodeTableTest = testing_views::TwoProcessorApp;

// Entries are kind, application, processor, number, caption, depth, mode and id. Each processor is
// followed by its var sets and then its functions, before the next processor.
TEST_F(NodeTableTest, DepthFirstApplicationProcessorsSetsThenFunctions) {
  p1->varsets[2].ActMode = kModeStandby;
  const NodeTable expected{
      {kSelApplication, 1, 0, 0, "Установка", 0, kModeInactive, app->id.value()},
      {kSelProcessor, 1, 1, 0, "P1", 1, kModeActive, p1->id.value()},
      {kSelVarSet, 1, 1, 1, "S1", 2, kModeActive, p1->varsets[1].id.value()},
      {kSelVarSet, 1, 1, 2, "S2", 2, kModeStandby, p1->varsets[2].id.value()},
      {kSelEF, 1, 1, 1, "EF1", 2, kModeInactive, p1->efs[1].id.value()},
      {kSelProcessor, 1, 2, 0, "P2", 1, kModeActive, p2->id.value()},
  };
  EXPECT_EQ(BuildNodeTable(ctx), expected);
}

// Each of the 20 applications has its own node and 5 processor nodes, which makes 20 × 6. The 3
// extra entries are p1's two sets and one function, so the table holds 123 entries, more than a
// hundred.
TEST_F(NodeTableTest, SizedToTheTreeBeyondAHundredNodes) {
  for (int i = 0; i < 19; ++i) CreateApplication(ctx);
  for (int a = 1; a <= 20; ++a)
    for (int p = ctx.apps[a].ProcN(); p < 5; ++p) AddProcessor(ctx.apps[a], p + 1);
  const NodeTable table = BuildNodeTable(ctx);
  EXPECT_EQ(table.size(), 20u * 6u + 3u);
  EXPECT_EQ(table.back(),
            (NodeEntry{kSelProcessor, 20, 5, 0, "Процессор", 1, 0, ctx.apps[20].proc(5).id.value()}));
}

// A click copies the entry's kind and numbers into the context. CurProcessor is switched only when
// the entry's processor number is positive.
TEST_F(NodeTableTest, ClickCopiesTheEntryAndTheProcessorFollowsOnlyForAPositiveNumber) {
  const NodeTable table = BuildNodeTable(ctx);
  ClickNode(ctx, table, FindNode(table, kSelVarSet, 1, 1, 2));
  EXPECT_EQ(ctx.SelKind, kSelVarSet);
  EXPECT_EQ(ctx.CurApp, 1);
  EXPECT_EQ(ctx.CurProc, 1);
  EXPECT_EQ(ctx.SelNumber, 2);
  EXPECT_EQ(ctx.CurProcessor, p1);

  ClickNode(ctx, table, FindNode(table, kSelProcessor, 1, 2, 0));
  EXPECT_EQ(ctx.CurProcessor, p2);

  // The application node has no processor: the current processor stays as it was.
  ClickNode(ctx, table, 0);
  EXPECT_EQ(ctx.SelKind, kSelApplication);
  EXPECT_EQ(ctx.CurProc, 0);
  EXPECT_EQ(ctx.SelNumber, 0);
  EXPECT_EQ(ctx.CurProcessor, p2);
}

// The table has entries 0 to 5, so -1 and 6 lie outside it. An empty context's empty table ignores
// entry 0 too.
TEST_F(NodeTableTest, ClickOutsideTheTableChangesNothing) {
  const int kind = ctx.SelKind, app = ctx.CurApp, proc = ctx.CurProc;
  const TProcessor* current = ctx.CurProcessor;
  for (int index : {-1, 6}) {
    ClickNode(ctx, BuildNodeTable(ctx), index);
    EXPECT_EQ(ctx.SelKind, kind) << index;
    EXPECT_EQ(ctx.CurApp, app) << index;
    EXPECT_EQ(ctx.CurProc, proc) << index;
    EXPECT_EQ(ctx.CurProcessor, current) << index;
  }
  TContext empty;
  ClickNode(empty, BuildNodeTable(empty), 0);
  EXPECT_EQ(empty.SelKind, 0);
}

// All four of kind, application, processor and number must match; the function is entry 4 in the
// depth-first order.
TEST_F(NodeTableTest, FindNodeNeedsAllFourNumbers) {
  const NodeTable table = BuildNodeTable(ctx);
  EXPECT_EQ(FindNode(table, kSelEF, 1, 1, 1), 4);
  EXPECT_EQ(FindNode(table, kSelVarSet, 1, 1, 3), -1);
  EXPECT_EQ(FindNode(table, kSelVarSet, 1, 2, 1), -1);
  EXPECT_EQ(FindNode(table, kSelProcessor, 2, 1, 0), -1);
}

// The starting selection matches no entry. After each click the selected entry is found again at
// that click's index.
TEST_F(NodeTableTest, SelectedNodeOfEveryNodeAfterItsClick) {
  const NodeTable table = BuildNodeTable(ctx);
  EXPECT_EQ(SelectedNode(ctx, table), -1);
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    ClickNode(ctx, table, i);
    EXPECT_EQ(SelectedNode(ctx, table), i);
  }
}

// For the application kind the processor number is not compared, and for a processor the element
// number is not compared; entry 5 is P2.
TEST_F(NodeTableTest, SelectedNodeIgnoresNumbersTheKindDoesNotUse) {
  // A load makes the application current without clearing the processor number.
  Select(ctx, kSelApplication, 1, 2, 0);
  EXPECT_EQ(SelectedNode(ctx, BuildNodeTable(ctx)), 0);
  Select(ctx, kSelProcessor, 1, 2, 5);
  EXPECT_EQ(SelectedNode(ctx, BuildNodeTable(ctx)), 5);
}

// Once set 2 is removed the table has no entry for the selection, so none is found.
TEST_F(NodeTableTest, SelectedNodeIsGoneAfterItsElementIsRemoved) {
  Select(ctx, kSelVarSet, 1, 1, 2);
  p1->varsets.Remove(2);
  EXPECT_EQ(SelectedNode(ctx, BuildNodeTable(ctx)), -1);
}

// Kind 0 and any kind without a page of its own, here 4, show the first sheet.
TEST(PageOfKindTest, EachKindShowsItsPage) {
  const std::pair<int, Page> cases[] = {{kSelApplication, Page::ApplicationRT},
                                        {kSelProcessor, Page::ProcRT},
                                        {kSelVarSet, Page::VarSetRT},
                                        {kSelEF, Page::EstSheet},
                                        {0, Page::FirstSheet},
                                        {4, Page::FirstSheet}};
  for (const auto& [kind, page] : cases) EXPECT_EQ(PageOfKind(kind), page) << kind;
}

}  // namespace
}  // namespace velmora::views
