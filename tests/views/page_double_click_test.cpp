// Tests of what a double click on a page's grid row opens: nodes selected, the property page, the
// coefficient, watchdog, server and link dialogs, each for the roles that may open it.
#include <gtest/gtest.h>

#include "views/node_table.h"
#include "views/page_double_click.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

using testing_views::TwoProcessorApp;

// Checks what a double click on a grid row of the page in front opens, for the processor P1 and
// the second processor of `TwoProcessorApp`. The fixture gives P1 an MV named FC1 and a CV named
// TI1, and economic function 1 with TI1 as its output and FC1 as its only term. It also adds a
// server alias, a read link for TI1, a watchdog link on FC1, and a variable FR9 on the second
// processor. Each test calls `Show` to select a tree node and put a page in front. `Click` then
// passes a grid, row, shown name and role to `DoubleClickGridRow`. The tests check the variant it
// returns and how `view` and `ctx` changed.
class PageDoubleClickTest : public TwoProcessorApp {
 protected:
  PageDoubleClickTest() {
    mv = Var(kMV);
    p1->var(mv).name = "FC1";
    cv = Var(kCV);
    p1->var(cv).name = "TI1";
    Members({mv, cv});
    // Function 1 computes TI1 from the single term FC1 with coefficient 2.5, so its coefficient
    // grid has a term row and a constant row. Each Order copy must match the variable of the same
    // ID.
    TEF& ef = p1->efs[1];
    ef.outputID = cv;
    ef.OutputOrder = p1->var(cv).Order;
    ef.PVID = {mv};
    ef.PVorder = {p1->var(mv).Order};
    ef.K = {2.5};
    ef.Ctrl = {0};
    p1->servers = {{"sim:plant", "Plant"}};
    // The read link and the watchdog link are what the OPC view's link list and the processor
    // page's watchdog grid show at row 0.
    ReadLink(cv, "TI1.PV");
    TWDLink& wd = AddWDLink(*p1, 1);
    wd.VarID = mv;
    // FR9 exists only so the link dialog's source lists have an entry for the second processor.
    const int src = AddVariable(*p2);
    p2->var(src).name = "FR9";
  }

  // Selects a node as the tree does and puts `page` in front.
  void Show(int kind, int element, Page page) {
    // The table is rebuilt on every call, so it reflects any variables, sets or selection the test
    // changed before.
    table = BuildNodeTable(ctx);
    // The fourth key is 0 only for the application node and 1 for every other kind; a failed
    // lookup aborts the test.
    const int i = FindNode(table, kind, 1, kind == kSelApplication ? 0 : 1, element);
    ASSERT_GE(i, 0);
    ClickNode(ctx, table, i);
    view.front = page;
  }

  // Administrator is the default role, so a test only names the role when it checks a restricted
  // dialog.
  RowClick Click(int grid, int row, std::string_view name, Role role = Role::Administrator) {
    return DoubleClickGridRow(view, ctx, table, grid, row, name, role);
  }

  ConsoleView view;
  NodeTable table;
  int mv = 0, cv = 0;
};

TEST_F(PageDoubleClickTest, VariableRowOpensItsPropertyPageForEitherRole) {
  // Both roles get the same property page: opening it is not limited by role.
  for (Role role : {Role::Administrator, Role::Operator}) {
    // `Show` runs again on each pass because the previous click moved `view.front` to the property
    // page.
    Show(kSelVarSet, 1, Page::VarSetRT);
    const RowClick click = Click(1, 0, "TI1", role);
    const auto* page = std::get_if<PropertyPage>(&click.target);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->name, "TI1");
    EXPECT_EQ(page->variable, p1->var(cv).id.value());
    EXPECT_EQ(click.processor, p1->id.value());
    EXPECT_EQ(view.front, Page::PVPropRT);
    // The page in front follows this variable from now on.
    EXPECT_EQ(view.property.processor, p1->id.value());
    EXPECT_EQ(view.property.variable, p1->var(cv).id.value());
    EXPECT_EQ(view.property.name, "TI1");
  }
}

// The name passed in is what the page drew in that row. When it no longer matches the row's
// current element, the click opens nothing and leaves the page in front.
TEST_F(PageDoubleClickTest, RowShowingAnotherVariableOpensNothing) {
  Show(kSelVarSet, 1, Page::VarSetRT);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(1, 0, "XX9").target));
  EXPECT_EQ(view.front, Page::VarSetRT);
  // FC2 is not FC1, the name the term and coefficient grids hold for row 0.
  Show(kSelEF, 1, Page::EstSheet);
  // The term row was renamed since the page was drawn.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(3, 0, "FC2").target));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(1, 0, "FC2").target));
}

TEST_F(PageDoubleClickTest, EconomicFunctionRowsOpenPropertiesOrTheCoefficientDialog) {
  Show(kSelEF, 1, Page::EstSheet);
  const RowClick out_click = Click(0, 0, "TI1");
  const auto* out = std::get_if<PropertyPage>(&out_click.target);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->name, "TI1");
  // The previous click brought the property page to the front, so the sheet is put back before
  // each further click.
  Show(kSelEF, 1, Page::EstSheet);
  const RowClick term_click = Click(1, 0, "FC1");
  const auto* term = std::get_if<PropertyPage>(&term_click.target);
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->name, "FC1");

  Show(kSelEF, 1, Page::EstSheet);
  // Grid 3 holds the coefficient rows. The term row opens term 1, and its 2.5 is shown as "2,5"
  // with a decimal comma.
  const RowClick k_click = Click(3, 0, "FC1");
  const auto* k = std::get_if<TermDialog>(&k_click.target);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->term, 1);
  EXPECT_EQ(k->text, "2,5");
  // The second row, named for the free term, opens the dialog for term 0 without a new `Show`,
  // because a dialog does not change the page.
  const RowClick c_click = Click(3, 1, "Свободный член");
  const auto* c = std::get_if<TermDialog>(&c_click.target);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->term, 0);
  EXPECT_EQ(c->title, "EF1. Свободный член.");
  EXPECT_EQ(view.front, Page::EstSheet);  // the dialogs leave the page in front
}

TEST_F(PageDoubleClickTest, ProcessorPageRowsByGridAndRole) {
  struct Case {
    int grid, row;
    const char* name;
    Role role;
    // The expected `index()` of `click.target`; the comment beside each case says what is opened.
    std::size_t target;  // the variant's index
  };
  const Case cases[] = {
      {3, 0, "P1.WD", Role::Administrator, 4},  // processor watchdog
      {4, 0, "FC1", Role::Administrator, 5},    // MV watchdog
      {3, 0, "P1.WD", Role::Operator, 0},
      {4, 0, "FC1", Role::Operator, 0},
      {4, 1, "", Role::Administrator, 0},       // no such watchdog link
      {0, 1, "S2", Role::Operator, 1},          // the set grid selects
  };
  // Each case starts from the processor page, because a case that selects a node changes the page
  // in front.
  for (const Case& k : cases) {
    Show(kSelProcessor, 0, Page::ProcRT);
    const RowClick click = Click(k.grid, k.row, k.name, k.role);
    EXPECT_EQ(click.target.index(), k.target) << k.grid << "," << k.row;
  }
  // The last case clicks row 1 of the set grid, so after the loop the selection is set 2 and its
  // page is in front.
  EXPECT_EQ(ctx.SelKind, kSelVarSet);
  EXPECT_EQ(ctx.SelNumber, 2);
  EXPECT_EQ(view.front, Page::VarSetRT);
}

TEST_F(PageDoubleClickTest, EconomicFunctionGridSelectsTheFunctionByName) {
  Show(kSelProcessor, 0, Page::ProcRT);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(2, 0, "NOPE").target));
  // A name not held by any economic function yields nothing. "EF1" selects function 1 and brings
  // its sheet to the front.
  EXPECT_TRUE(std::holds_alternative<NodeSelected>(Click(2, 0, "EF1").target));
  EXPECT_EQ(ctx.SelKind, kSelEF);
  EXPECT_EQ(view.front, Page::EstSheet);
}

TEST_F(PageDoubleClickTest, OpcViewListsOpenTheServerAndLinkDialogsForAnAdministrator) {
  Show(kSelProcessor, 0, Page::OPCview);
  const RowClick server_click = Click(0, 0, "Plant");
  const auto* server = std::get_if<ServerDialog>(&server_click.target);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->alias, "Plant");
  const RowClick link_click = Click(1, 0, "TI1.Value");
  const auto* link = std::get_if<LinkDialogOpen>(&link_click.target);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->dialog.link, 1);
  // The source lists of both processors travel with the dialog.
  ASSERT_EQ(link->sourceVariables.size(), 2u);
  EXPECT_EQ(link->sourceVariables[1], (std::vector<std::string>{"FR9(POV)"}));
  // Both OPC dialogs are for Administrators only. An Operator's click on the same rows returns
  // nothing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(0, 0, "Plant", Role::Operator).target));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(1, 0, "TI1.Value", Role::Operator).target));
  // There is one server, so row 1 of the server grid names nothing and opens nothing.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(Click(0, 1, "").target));
}

}  // namespace
}  // namespace velmora::views
