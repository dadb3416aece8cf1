// The controls the element pages have besides their grids: the processor page's chart and trend
// tab, the variable-set page's parameter group, the economic function's history period.
#include "console/element_pages.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QSplitter>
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

// The "Диагностика" tab: the stage-time chart over the optimiser's log of the last run.
QWidget* DiagnosticsTab(DiagnosticsChart* chart, QWidget* parent) {
  auto* tab = new QSplitter(Qt::Vertical, parent);
  tab->addWidget(chart);
  auto* box = new QWidget(tab);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 4, 0, 0);
  col->addWidget(new QLabel(QStringLiteral("Журнал оптимизатора (последний расчёт)"), box));
  auto* log = new QPlainTextEdit(box);
  log->setObjectName(QStringLiteral("optimiserLog"));
  log->setReadOnly(true);
  log->setLineWrapMode(QPlainTextEdit::NoWrap);
  log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log->setPlaceholderText(QStringLiteral("Журнал появится после следующего расчёта процессора."));
  col->addWidget(log, 1);
  tab->addWidget(box);
  tab->setStretchFactor(0, 2);
  tab->setStretchFactor(1, 1);
  tab->setSizes({400, 200});  // the chart keeps two thirds of the height
  return tab;
}

DiagnosticsChart* SetUpProcessorPage(SnapshotPage& page) {
  auto* chart = new DiagnosticsChart(&page);
  page.SetTabContent(views::kDiagTab, DiagnosticsTab(chart, &page));
  page.SetTabContent(views::kTrendsTab, CreateTrendsTab(&page));
  return chart;
}

void ShowOptimiserLog(SnapshotPage& page, const std::string& text) {
  QWidget* tab = page.TabContent(views::kDiagTab);
  auto* log = tab ? tab->findChild<QPlainTextEdit*>(QStringLiteral("optimiserLog")) : nullptr;
  if (!log) return;
  const QString shown = QString::fromStdString(text);
  // Set only when it changed: the operator's scroll position stays between runs.
  if (log->toPlainText() != shown) log->setPlainText(shown);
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
