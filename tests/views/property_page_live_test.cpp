// Tests of the property page in front: built again from the records for each frame, it follows its
// variable's values and modes, and says so when the variable or its processor is gone.
#include "views/property_page_live.h"

#include <gtest/gtest.h>

#include <functional>

#include "views_fixture.h"

namespace velmora::views {
namespace {

// Builds the property page in front again from the live records through `BuildOpenPropertyPage`,
// using the target held in `ConsoleView::property`. The fixture points that target at the CV TI101
// on P1 and puts its page in front for an Administrator. A build while the record changes shows
// new values and modes in the same rows and editors. A target whose variable or processor cannot
// be found gives a page with no panels and a `gone` text naming the variable. `Value` reads a
// row's shown text, or "absent" if the page has no such row.
class PropertyPageLiveTest : public testing_views::TwoProcessorApp {
 protected:
  PropertyPageLiveTest() {
    n = Var(kCV);
    p1->var(n).name = "TI101";
    Members({n});
    view.role = Role::Administrator;
    view.front = Page::PVPropRT;
    view.property = {p1->id.value(), p1->var(n).id.value(), "TI101"};
  }
  std::string Value(const PropertyPage& page, std::string_view key) {
    const PanelRow* row = FindPanelRow(page, key);
    return row ? row->value : "absent";
  }

  int n = 0;
  ConsoleView view;
};

TEST_F(PropertyPageLiveTest, EachBuildShowsTheRecordAsItIsNow) {
  TVar& v = p1->var(n);
  v.ProcValue = 1.5;
  v.ActMode = kModeActive;
  const PropertyPage first = BuildOpenPropertyPage(ctx, view);
  EXPECT_EQ(first.gone, "");
  EXPECT_EQ(first.variable, v.id.value());
  EXPECT_EQ(first.actMode, "Active");
  // The shown text is kept so the next build can be compared with it after the record changes.
  const std::string shown = Value(first, "ProcValue");

  v.ProcValue = 2.75;
  v.ActMode = kModeStandby;
  v.varStatus = kVarStatusOutOfRange;
  const PropertyPage next = BuildOpenPropertyPage(ctx, view);
  EXPECT_NE(Value(next, "ProcValue"), shown);
  // The row shows the same text `GetAttrText` gives for the record's current value.
  EXPECT_EQ(Value(next, "ProcValue"), GetAttrText(v, "ProcValue"));
  EXPECT_EQ(next.actMode, "Standby");
  EXPECT_EQ(next.status, "Выход за пределы");
  // The same rows and editors: the console can keep the operator's texts row by row.
  ASSERT_EQ(next.panels.size(), first.panels.size());
  for (std::size_t p = 0; p < next.panels.size(); ++p) {
    ASSERT_EQ(next.panels[p].rows.size(), first.panels[p].rows.size());
    for (std::size_t r = 0; r < next.panels[p].rows.size(); ++r) {
      EXPECT_EQ(next.panels[p].rows[r].key, first.panels[p].rows[r].key);
      EXPECT_EQ(next.panels[p].rows[r].editor, first.panels[p].rows[r].editor);
    }
  }
}

TEST_F(PropertyPageLiveTest, AGoneVariableOrProcessorIsSaid) {
  struct Case {
    std::string_view what;
    std::function<void(PropertyTarget&)> change;
    std::string gone;
  };
  const Case cases[] = {
      {"the variable removed", [](PropertyTarget& t) { t.variable = 0; }, VariableRemovedText("TI101")},
      {"the processor closed", [](PropertyTarget& t) { t.processor = 0; }, ProcessorClosedText("TI101")},
  };
  for (const Case& c : cases) {
    // A copy is changed, so every case starts from the fixture's valid target.
    ConsoleView gone_view = view;
    // An ID of 0 matches nothing in the fixture, so the variable or processor cannot be found.
    c.change(gone_view.property);
    const PropertyPage page = BuildOpenPropertyPage(ctx, gone_view);
    EXPECT_EQ(page.gone, c.gone) << c.what;
    // The page keeps the name from the target, since there is no record left to read it from.
    EXPECT_EQ(page.name, "TI101") << c.what;
    EXPECT_TRUE(page.panels.empty()) << c.what;
    EXPECT_NE(page.gone.find("Save ничего не сохранит"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmora::views
