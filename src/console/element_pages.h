// The element pages' own controls besides their grids: charts, trends tab, import button, lab entry.
// The processor page's diagnostics chart, trend tab, move plan tab and table import button; the
// variable-set page's parameter group; the economic function's history period and lab value entry.
#pragma once

#include <QWidget>
#include <string>

#include "views/move_plan_view.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace velmora::console {

class DiagnosticsChartWidget;
class SnapshotPage;

// The widget of the processor page's "Тренды" tab: the one place that makes it, so the trend view
// takes its place here.
QWidget* CreateTrendsTab(QWidget* parent);

// Puts the diagnostics chart into the "Диагностика" tab, the trend tab's widget into "Тренды" and
// the move plan's charts (MovePlanWidget) into "Прогноз"; returns the diagnostics chart.
DiagnosticsChartWidget* SetUpProcessorPage(SnapshotPage& page);

// Shows the kept move plan of the processor in front in the "Прогноз" tab.
void ShowMovePlan(SnapshotPage& page, const views::PlanView& plan);
// "Режим управления" and its list (the ControlMode entries) in the row of `beside`, after it.
QComboBox* AddControlModeBox(QWidget* beside);
// The processor's ControlMode in the box, which the role may change or not.
void ShowControlMode(QComboBox* box, const views::PlanView& plan, bool allowed);

// Shows the optimiser's log of the last run under the chart of the "Диагностика" tab.
void ShowOptimiserLog(SnapshotPage& page, const std::string& text);
// "Таблица значений переменных" above the processor page's tabs: opens the import window of the
// processor in front.
QPushButton* AddTableImportButton(SnapshotPage& page);

// Adds "Группа параметров" ("Управление", "Тюнинг") above the tabs; returns the drop-down.
QComboBox* SetUpVarSetPage(SnapshotPage& page);

// The period drop-down and "Показать" on top of the "Обзор" tab.
struct LabHistoryControls {
  QComboBox* period = nullptr;
  QPushButton* show = nullptr;
};
LabHistoryControls SetUpEFPage(SnapshotPage& page);

// The entry of a new laboratory value in the "Лабораторный анализ" box: date (dd.MM.yyyy), time
// (H:mm:ss), value and "Передать показания".
struct LabEntryControls {
  QWidget* box = nullptr;
  QDateEdit* date = nullptr;
  QTimeEdit* time = nullptr;
  QLineEdit* value = nullptr;
  QPushButton* send = nullptr;
};
LabEntryControls AddLabEntry(SnapshotPage& page);
// Shows the entry under the lab grid while that grid is shown (a Lab output), hides it otherwise;
// returns whether it is shown.
bool PlaceLabEntry(SnapshotPage& page, const LabEntryControls& entry);
// The texts the entry passes, in the system's formats.
QString LabDateText(const LabEntryControls& entry);
QString LabTimeText(const LabEntryControls& entry);

}  // namespace velmora::console
