// Tests of the measurement health: the hint of a variable whose reads fail, its row in the set
// grids and the processor page's count of unreadable measurements.
#include "views/measurement_health.h"

#include <gtest/gtest.h>

#include <iterator>

#include "views/processor_page.h"
#include "views/varset_page.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

using MeasurementHealthTest = testing_views::TwoProcessorApp;

TEST(MeasurementHealth, HintCountsTheFailedReadsInRussian) {
  const std::pair<int32_t, std::string_view> cases[] = {
      {0, ""},
      {1, "Нет связи с OPC: 1 чтение подряд"},
      {2, "Нет связи с OPC: 2 чтения подряд"},
      {4, "Нет связи с OPC: 4 чтения подряд"},
      {5, "Нет связи с OPC: 5 чтений подряд"},
      {11, "Нет связи с OPC: 11 чтений подряд"},
      {12, "Нет связи с OPC: 12 чтений подряд"},
      {14, "Нет связи с OPC: 14 чтений подряд"},
      {21, "Нет связи с OPC: 21 чтение подряд"},
      {22, "Нет связи с OPC: 22 чтения подряд"},
      {111, "Нет связи с OPC: 111 чтений подряд"},
      {10001, "Нет связи с OPC: 10001 чтение подряд"},
  };
  for (const auto& [reads, hint] : cases) {
    TVar v;
    v.BadReadCount = reads;
    EXPECT_EQ(ReadFailureHint(v), hint) << reads;
    EXPECT_EQ(ReadsFailing(v), reads > 0) << reads;
  }
}

// The first cell of a member's row: the read-failure icon from the first failed read on, whatever
// the status says, with the status text under the hint; nothing of it once a read is Good again.
TEST_F(MeasurementHealthTest, RowOfAFailingMeasurementCarriesIconAndHint) {
  struct Case {
    uint8_t role;
    VarSetGrid grid;
    int32_t reads;
    uint8_t status;
    CellIcon icon;
    std::string_view hint;
  };
  const Case cases[] = {
      {kCV, kCVGrid, 3, kVarStatusOk, CellIcon::ReadFailure, "Нет связи с OPC: 3 чтения подряд\nOk"},
      {kDV, kDVGrid, 1, kVarStatusOff, CellIcon::ReadFailure, "Нет связи с OPC: 1 чтение подряд"},
      {kMV, kMVGrid, 7, kVarStatusOutputError, CellIcon::ReadFailure,
       "Нет связи с OPC: 7 чтений подряд\nОшибка разницы значений"},
      {kPOV, kPOVGrid, 0, kVarStatusOk, CellIcon::None, "Ok"},
      {kCV, kCVGrid, 0, kVarStatusOutOfRange, CellIcon::Message, "Выход за пределы"},
  };
  std::vector<int> vars;
  for (const Case& c : cases) {
    const int n = Var(c.role);
    p1->var(n).name = "V" + std::to_string(n);
    p1->var(n).BadReadCount = c.reads;
    p1->var(n).varStatus = c.status;
    vars.push_back(n);
  }
  TVarSet& set = p1->varsets[1];
  for (int n : vars) AddMember(set, n, p1->var(n).Order, false);
  InitProcessorRecords(*p1);
  const PageSnapshot page = BuildVarSetPage(*p1, set, false, {0, 0});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Cell* first = nullptr;
    for (const auto& row : page.grids[c.grid].rows)
      if (row[0].text == "V" + std::to_string(vars[i])) first = &row[0];
    ASSERT_NE(first, nullptr) << c.hint;
    EXPECT_EQ(first->icon, c.icon) << c.hint;
    EXPECT_EQ(first->hint, c.hint);
  }
}

TEST_F(MeasurementHealthTest, ProcessorHeaderCountsUnreadableMeasurements) {
  auto header_count = [this] {
    const PageSnapshot page = BuildProcessorPage(*p1, false);
    for (const HeaderField& f : page.header)
      if (f.caption == kUnreadableCaption) return f.value;
    return std::string("absent");
  };
  EXPECT_EQ(header_count(), "0");
  const int a = Var(kCV), b = Var(kMV), c = Var(kDV);
  p1->var(a).BadReadCount = 1;
  p1->var(c).BadReadCount = 10001;  // shed long ago: still unreadable
  EXPECT_EQ(header_count(), "2");
  EXPECT_EQ(UnreadableMeasurements(*p1), 2);
  p1->var(a).BadReadCount = 0;  // a Good read again
  p1->var(b).BadReadCount = 2;
  EXPECT_EQ(header_count(), "2");
  EXPECT_EQ(UnreadableMeasurements(*p2), 0);
}

}  // namespace
}  // namespace velmora::views
