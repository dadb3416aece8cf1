// The element pages' own controls besides their grids, made and placed on their pages.
#include "console/element_pages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "console/choice_box.h"
#include "console/diagnostics_chart_widget.h"
#include "console/grid_model.h"
#include "console/move_plan_widget.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "views/console_view.h"
#include "views/ef_page.h"
#include "views/lab_history.h"
#include "views/processor_page.h"

namespace velmora::console {
namespace {

// The entry's editors and LabDateText and LabTimeText share these formats, so the text that is
// passed matches what the operator sees.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("H:mm:ss");

}  // namespace

// An empty widget whose object name lets the tab's content be found by name.
QWidget* CreateTrendsTab(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("trendsTab"));
  return w;
}

// The "Диагностика" tab: the stage-time chart over the optimiser's log of the last run.
QWidget* DiagnosticsTab(DiagnosticsChartWidget* chart, QWidget* parent) {
  // The splitter puts the chart above and the log box below; adding the chart moves it into the
  // splitter.
  auto* tab = new QSplitter(Qt::Vertical, parent);
  tab->addWidget(chart);
  auto* box = new QWidget(tab);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 4, 0, 0);
  col->addWidget(new QLabel(QStringLiteral("Журнал оптимизатора (последний расчёт)"), box));
  auto* log = new QPlainTextEdit(box);
  // ShowOptimiserLog finds the log by this object name, so the two must match.
  log->setObjectName(QStringLiteral("optimiserLog"));
  log->setReadOnly(true);
  log->setLineWrapMode(QPlainTextEdit::NoWrap);
  log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  log->setPlaceholderText(QStringLiteral("Журнал появится после следующего расчёта процессора."));
  col->addWidget(log, 1);
  tab->addWidget(box);
  // The 2:1 stretch factors keep the chart's share when the splitter is resized; setSizes sets the
  // starting split.
  tab->setStretchFactor(0, 2);
  tab->setStretchFactor(1, 1);
  tab->setSizes({400, 200});  // the chart keeps two thirds of the height
  return tab;
}

DiagnosticsChartWidget* SetUpProcessorPage(SnapshotPage& page) {
  // The page is the chart's first parent until DiagnosticsTab moves it into the splitter.
  auto* chart = new DiagnosticsChartWidget(&page);
  page.SetTabContent(views::kDiagTab, DiagnosticsTab(chart, &page));
  page.SetTabContent(views::kTrendsTab, CreateTrendsTab(&page));
  page.SetTabContent(views::kPlanTab, new MovePlanWidget(&page));
  return chart;
}

void ShowMovePlan(SnapshotPage& page, const views::PlanView& plan) {
  // When the plan tab holds no MovePlanWidget, the cast gives null and nothing is shown.
  if (auto* tab = qobject_cast<MovePlanWidget*>(page.TabContent(views::kPlanTab))) tab->Apply(plan);
}

void ShowOptimiserLog(SnapshotPage& page, const std::string& text) {
  QWidget* tab = page.TabContent(views::kDiagTab);
  // A missing tab or a missing log child ends the call silently.
  auto* log = tab ? tab->findChild<QPlainTextEdit*>(QStringLiteral("optimiserLog")) : nullptr;
  if (!log) return;
  const QString shown = QString::fromStdString(text);
  // Set only when it changed: the operator's scroll position stays between runs.
  if (log->toPlainText() != shown) log->setPlainText(shown);
}

// The button sits at the left of its row with a stretch after it, in the strip above the page's
// tabs.
QPushButton* AddTableImportButton(SnapshotPage& page) {
  auto* row = new QWidget(&page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 0);
  auto* button = new QPushButton(QStringLiteral("Таблица значений переменных"), row);
  button->setObjectName(QStringLiteral("tableImportButton"));
  layout->addWidget(button);
  layout->addStretch(1);
  page.AddAboveTabs(row);
  return button;
}

// The caption and box go into beside's parent row right after beside: with beside at index 2, the
// spacing lands at 3, the caption at 4 and the box at 5.
QComboBox* AddControlModeBox(QWidget* beside) {
  QWidget* row = beside->parentWidget();
  // When the parent has no horizontal layout, the box is still made and returned but is not
  // placed.
  auto* layout = row ? qobject_cast<QHBoxLayout*>(row->layout()) : nullptr;
  auto* box = new ChoiceBox(row);
  box->setObjectName(QStringLiteral("controlModeBox"));
  for (const std::string& item : views::ControlModeItems()) box->addItem(Q(item));
  box->setMinimumWidth(180);
  box->setEnabled(false);  // until a frame says the role may change it
  if (layout) {
    const int at = layout->indexOf(beside) + 1;
    layout->insertSpacing(at, 16);
    layout->insertWidget(at + 1, new QLabel(Q(views::kControlModeCaption), row));
    layout->insertWidget(at + 2, box);
  }
  return box;
}

void ShowControlMode(QComboBox* box, const views::PlanView& plan, bool allowed) {
  // Blocking signals keeps a frame's update from emitting as if the operator had picked a mode.
  const QSignalBlocker block(box);
  // A mode past the last entry shows entry 1: with 3 entries and controlMode 5, index 1 is
  // selected.
  const int entry = plan.controlMode < box->count() ? plan.controlMode : 1;
  if (box->currentIndex() != entry) box->setCurrentIndex(entry);
  box->setEnabled(allowed);
}

// The caller reads and connects the returned drop-down; its two entries come in this order.
QComboBox* SetUpVarSetPage(SnapshotPage& page) {
  auto* row = new QWidget(&page);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("Группа параметров"), row));
  auto* group = new ChoiceBox(row);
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
  c.period = new ChoiceBox(row);
  for (std::string_view p : views::kLabPeriods) c.period->addItem(Q(p));
  // The period list starts on the views' default period.
  c.period->setCurrentIndex(views::kDefaultLabPeriod);
  c.period->setMinimumWidth(120);
  c.show = new QPushButton(Q(views::kLabShowButton), row);
  layout->addWidget(c.period);
  layout->addWidget(c.show);
  layout->addStretch(1);
  // When the history tab has no layout, the row stays owned by the page but is not placed.
  if (QVBoxLayout* tab = page.TabLayout(views::kEFHistoryTab)) tab->insertWidget(0, row);
  return c;
}

LabEntryControls AddLabEntry(SnapshotPage& page) {
  LabEntryControls c;
  QVBoxLayout* tab = page.TabLayout(views::kEFParamsTab);
  // The box is parented to the parameters tab's widget when that tab exists, otherwise to the
  // page.
  c.box = new QWidget(tab ? tab->parentWidget() : &page);
  c.box->setObjectName(QStringLiteral("labEntry"));
  auto* layout = new QHBoxLayout(c.box);
  layout->setContentsMargins(0, 2, 0, 6);
  layout->addWidget(new QLabel(QStringLiteral("Дата"), c.box));
  c.date = new QDateEdit(c.box);
  c.date->setDisplayFormat(kDateFormat);
  c.date->setCalendarPopup(true);
  c.date->setMinimumWidth(120);
  layout->addWidget(c.date);
  layout->addSpacing(8);
  layout->addWidget(new QLabel(QStringLiteral("Время"), c.box));
  c.time = new QTimeEdit(c.box);
  c.time->setDisplayFormat(kTimeFormat);
  c.time->setMinimumWidth(100);
  layout->addWidget(c.time);
  layout->addSpacing(8);
  layout->addWidget(new QLabel(QStringLiteral("Значение"), c.box));
  c.value = new QLineEdit(QStringLiteral("0"), c.box);
  c.value->setMaxLength(30);
  c.value->setMinimumWidth(100);
  layout->addWidget(c.value);
  layout->addSpacing(8);
  c.send = new QPushButton(QStringLiteral("Передать показания"), c.box);
  c.send->setToolTip(QStringLiteral("Подтвердить изменения"));
  layout->addWidget(c.send);
  layout->addStretch(1);
  // The entry starts hidden; PlaceLabEntry decides when to show it.
  c.box->hide();
  return c;
}

bool PlaceLabEntry(SnapshotPage& page, const LabEntryControls& entry) {
  QVBoxLayout* tab = page.TabLayout(views::kEFParamsTab);
  QTableView* grid = page.Table(views::kEFLabGrid);
  // The entry is shown only when the tab, the lab grid and its model exist and the grid has at
  // least one column.
  const bool shown =
      tab && grid && page.Model(views::kEFLabGrid) && !page.Model(views::kEFLabGrid)->grid().columns.empty();
  if (shown) {
    // Right under the lab grid, which the page makes with its first snapshot.
    const int at = tab->indexOf(grid) + 1;
    // The box is moved only when it is not already right under the grid; the insert index is
    // recomputed because removing a box that sat above the grid shifts the grid up by one.
    if (tab->indexOf(entry.box) != at) {
      tab->removeWidget(entry.box);
      tab->insertWidget(tab->indexOf(grid) + 1, entry.box);
    }
  }
  entry.box->setVisible(shown);
  return shown;
}

// Both texts use the same formats as the editors' display.
QString LabDateText(const LabEntryControls& entry) { return entry.date->date().toString(kDateFormat); }
QString LabTimeText(const LabEntryControls& entry) { return entry.time->time().toString(kTimeFormat); }

}  // namespace velmora::console
