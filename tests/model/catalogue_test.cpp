// Tests of the attribute catalogue: its rows, lookups and role filters.
#include "model/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "model/coded_values.h"

namespace velmora {
namespace {

// CatalogueRowAt numbers rows from 1. Both 0 and any number past the last row give nullptr.
TEST(Catalogue, RowsAreNumberedFromOneInFileOrder) {
  ASSERT_EQ(Catalogue().size(), 98u);
  EXPECT_EQ(Catalogue()[0].Key, "name");
  // The same address as element 0, so CatalogueRowAt points into the table rather than handing out
  // a copy.
  EXPECT_EQ(CatalogueRowAt(1), &Catalogue()[0]);
  EXPECT_EQ(CatalogueRowAt(16)->Key, "FV");
  EXPECT_EQ(CatalogueRowAt(69)->Key, "Trajectory");
  EXPECT_EQ(CatalogueRowAt(82)->Key, "RemoteLocalStatus");
  EXPECT_EQ(CatalogueRowAt(98)->Key, "WDAction");
  EXPECT_EQ(CatalogueRowAt(0), nullptr);
  EXPECT_EQ(CatalogueRowAt(99), nullptr);
  std::set<std::string> lower_keys;
  for (const CatalogueRow& row : Catalogue()) {
    std::string k(row.Key);
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower_keys.insert(k);
    EXPECT_TRUE(row.Access == 'a' || row.Access == 'r' || row.Access == 'h') << row.Key;
    EXPECT_TRUE(row.RoleClass >= 0 && row.RoleClass <= 6) << row.Key;
  }
  // Keys must stay distinct after folding to lower case, because FindCatalogueRow ignores case.
  // Two keys differing only in case would make lookups ambiguous.
  EXPECT_EQ(lower_keys.size(), 98u) << "keys must differ without regard to case";
}

TEST(Catalogue, LookupByKeyIgnoresCase) {
  // Every spelling finds the same row, which keeps its stored spelling "LimitMin".
  for (const char* key : {"LimitMin", "limitmin", "LIMITMIN"}) {
    const CatalogueRow* row = FindCatalogueRow(key);
    ASSERT_NE(row, nullptr) << key;
    EXPECT_EQ(row->Key, "LimitMin");
    EXPECT_EQ(row->Default, "-1000");
    EXPECT_EQ(CatalogueRowNumber(key), 18);
  }
  // Similar keys are separate rows: "value" is 8, "ProcValue" 10.
  EXPECT_EQ(CatalogueRowNumber("value"), 8);
  EXPECT_EQ(CatalogueRowNumber("ProcValue"), 10);
  EXPECT_EQ(CatalogueRowNumber("average"), 47);
  EXPECT_EQ(CatalogueRowNumber("ProcAverage"), 88);
  EXPECT_EQ(FindCatalogueRow("servicemode"), nullptr);  // reachable by access only
  // An empty key finds nothing. An unknown key gives row number 0, which is not a valid row under
  // the numbering from 1.
  EXPECT_EQ(FindCatalogueRow(""), nullptr);
  EXPECT_EQ(CatalogueRowNumber("nosuchkey"), 0);
}

// Captions, types and defaults are compared byte for byte, including the empty caption and the
// trailing space.
TEST(Catalogue, ColumnsKeepTheirOddities) {
  EXPECT_EQ(FindCatalogueRow("Order")->Caption, "");
  EXPECT_EQ(FindCatalogueRow("tr")->Caption.substr(0, 1), "B");  // Latin B
  EXPECT_EQ(FindCatalogueRow("ControlMin")->Caption, "Верхний предел для управления");
  EXPECT_EQ(FindCatalogueRow("ControlMax")->Caption, "Нижний предел для управления");
  EXPECT_EQ(FindCatalogueRow("RemoteLocalStatus")->Caption,
            "Состояние \"удаленная/локальная\" для АКТИВНОЙ MV ");
  EXPECT_EQ(FindCatalogueRow("Trajectory")->Type, "ar");
  EXPECT_EQ(FindCatalogueRow("TrendMax")->Type, "h");
  EXPECT_EQ(FindCatalogueRow("priority")->Type, "r");
  EXPECT_EQ(FindCatalogueRow("LabTime")->Default, "01.01.2022 00:00:01");
  EXPECT_EQ(FindCatalogueRow("CalibrationControl")->Default, "True");
  EXPECT_EQ(FindCatalogueRow("WDAction")->RoleClass, 0);
  EXPECT_EQ(FindCatalogueRow("ValidHL")->RoleClass, 4);
}

// Each role admits a fixed set of classes. Class 6 is admitted by all four roles, and classes 3, 4
// and 5 each by two. An unknown role such as 9 is treated like a POV and admits only class 6.
TEST(RoleFilter, ClassesAdmittedPerRole) {
  const std::set<int> cv{1, 3, 4, 6}, mv{0, 3, 5, 6}, dv{2, 4, 5, 6}, pov{6};
  for (int cls = 0; cls <= 6; ++cls) {
    EXPECT_EQ(RoleAdmitsClass(kCV, cls), cv.count(cls) == 1) << cls;
    EXPECT_EQ(RoleAdmitsClass(kMV, cls), mv.count(cls) == 1) << cls;
    EXPECT_EQ(RoleAdmitsClass(kDV, cls), dv.count(cls) == 1) << cls;
    EXPECT_EQ(RoleAdmitsClass(kPOV, cls), pov.count(cls) == 1) << cls;
    EXPECT_EQ(RoleAdmitsClass(9, cls), pov.count(cls) == 1) << cls;
  }
}

// Panels filter by role class for every role. Trends do so except for a POV. Text, type h, hidden
// and boolean rows are never offered in trends.
TEST(RoleFilter, PanelsAndTrendChoosers) {
  const CatalogueRow& kalman = *FindCatalogueRow("Kalman");  // r, r, CV
  EXPECT_TRUE(PanelShowsRow(kalman, kCV));
  EXPECT_FALSE(PanelShowsRow(kalman, kMV));
  EXPECT_FALSE(PanelShowsRow(kalman, kPOV));
  EXPECT_TRUE(TrendOffersRow(kalman, kCV));
  EXPECT_FALSE(TrendOffersRow(kalman, kDV));
  EXPECT_TRUE(TrendOffersRow(kalman, kPOV));  // no role filter for a POV

  const CatalogueRow& name = *FindCatalogueRow("name");  // text: panels yes, trends no
  EXPECT_TRUE(PanelShowsRow(name, kPOV));
  EXPECT_FALSE(TrendOffersRow(name, kPOV));
  const CatalogueRow& trend_max = *FindCatalogueRow("TrendMax");  // type h
  EXPECT_TRUE(PanelShowsRow(trend_max, kMV));
  EXPECT_FALSE(TrendOffersRow(trend_max, kMV));
  const CatalogueRow& order = *FindCatalogueRow("Order");  // hidden
  EXPECT_FALSE(PanelShowsRow(order, kCV));
  EXPECT_FALSE(TrendOffersRow(order, kPOV));
  const CatalogueRow& limited = *FindCatalogueRow("limited");  // boolean
  EXPECT_TRUE(PanelShowsRow(limited, kMV));
  EXPECT_FALSE(TrendOffersRow(limited, kMV));
  // Whether a row may be offered in a trend depends on its value type. Coded rows such as ActMode
  // may be, and TimeFilter, an integer row, is offered to a DV but not to an MV.
  EXPECT_TRUE(TrendOffersRow(*FindCatalogueRow("ActMode"), kDV));     // coded, all roles
  EXPECT_TRUE(TrendOffersRow(*FindCatalogueRow("TimeFilter"), kDV));  // integer, CV and DV
  EXPECT_FALSE(TrendOffersRow(*FindCatalogueRow("TimeFilter"), kMV));
}

}  // namespace
}  // namespace velmora
