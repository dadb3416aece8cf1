// The controls the element pages have besides their grids: the processor page's chart and trend
// tab, the variable-set page's parameter group, the economic function's history period.
#include "console/element_pages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/diag_chart.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "views/console_view.h"
#include "views/ef_page.h"
#include "views/lab_history.h"
#include "views/processor_page.h"

namespace velmora::console {

QWidget* CreateTrendsTab(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("trendsTab"));
  return w;
}

DiagnosticsChart* SetUpProcessorPage(SnapshotPage& page) {
  auto* chart = new DiagnosticsChart(&page);
  page.SetTabContent(views::kDiagTab, chart);
  page.SetTabContent(views::kTrendsTab, CreateTrendsTab(&page));
  return chart;
}

QComboBox* SetUpVarSetPage(SnapshotPage& page) {
  auto* row = new QWidget(&page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Группа параметров"), row));
  auto* group = new QComboBox(row);
  group->addItem(Q(views::kGroupControl));
  group->addItem(Q(views::kGroupTuning));
  group->setMinimumWidth(160);
  layout->addWidget(group);
  layout->addStretch(1);
  page.AddAboveTabs(row);
  return group;
}

LabHistoryControls SetUpEFPage(SnapshotPage& page) {
  LabHistoryControls c;
  auto* row = new QWidget(&page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  c.period = new QComboBox(row);
  for (std::string_view p : views::kLabPeriods) c.period->addItem(Q(p));
  c.period->setCurrentIndex(views::kDefaultLabPeriod);
  c.period->setMinimumWidth(120);
  c.show = new QPushButton(Q(views::kLabShowButton), row);
  layout->addWidget(c.period);
  layout->addWidget(c.show);
  layout->addStretch(1);
  if (QVBoxLayout* tab = page.TabLayout(views::kEFHistoryTab)) tab->insertWidget(0, row);
  return c;
}

}  // namespace velmora::console
