// The controls the element pages have besides their grids: the processor page's chart and trend
// tab, the variable-set page's parameter group, the economic function's history period.
#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

namespace velmora::console {

class DiagnosticsChart;
class SnapshotPage;

// The widget of the processor page's "Тренды" tab: the one place that makes it, so the trend view
// takes its place here.
QWidget* CreateTrendsTab(QWidget* parent);

// Puts the diagnostics chart into the "Диагностика" tab and the trend tab's widget into "Тренды";
// returns the chart.
DiagnosticsChart* SetUpProcessorPage(SnapshotPage& page);

// Adds "Группа параметров" ("Управление", "Тюнинг") above the tabs; returns the drop-down.
QComboBox* SetUpVarSetPage(SnapshotPage& page);

// The period drop-down and "Показать" on top of the "Обзор" tab.
struct LabHistoryControls {
  QComboBox* period = nullptr;
  QPushButton* show = nullptr;
};
LabHistoryControls SetUpEFPage(SnapshotPage& page);

}  // namespace velmora::console
