// The element pages' own controls besides their grids, made and placed on their pages.
#include "console/element_pages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "console/diag_chart.h"
#include "console/grid_model.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "views/console_view.h"
#include "views/ef_page.h"
#include "views/lab_history.h"
#include "views/processor_page.h"

namespace velmora::console {
namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kTimeFormat = QStringLiteral("H:mm:ss");

}  // namespace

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

LabEntryControls AddLabEntry(SnapshotPage& page) {
  LabEntryControls c;
  QVBoxLayout* tab = page.TabLayout(views::kEFParamsTab);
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
  c.box->hide();
  return c;
}

bool PlaceLabEntry(SnapshotPage& page, const LabEntryControls& entry) {
  QVBoxLayout* tab = page.TabLayout(views::kEFParamsTab);
  QTableView* grid = page.Table(views::kEFLabGrid);
  const bool shown =
      tab && grid && page.Model(views::kEFLabGrid) && !page.Model(views::kEFLabGrid)->grid().columns.empty();
  if (shown) {
    // Right under the lab grid, which the page makes with its first snapshot.
    const int at = tab->indexOf(grid) + 1;
    if (tab->indexOf(entry.box) != at) {
      tab->removeWidget(entry.box);
      tab->insertWidget(tab->indexOf(grid) + 1, entry.box);
    }
  }
  entry.box->setVisible(shown);
  return shown;
}

QString LabDateText(const LabEntryControls& entry) { return entry.date->date().toString(kDateFormat); }
QString LabTimeText(const LabEntryControls& entry) { return entry.time->time().toString(kTimeFormat); }

}  // namespace velmora::console
