// The economic-function page: its header boxes and the grids of its three tabs.
#pragma once

#include "model/processor_record.h"
#include "views/lab_history.h"
#include "views/snapshot.h"

namespace velmora::views {

// The page's tabs and grids, in order.
enum EFTab : int { kEFParamsTab = 0, kEFModelTab = 1, kEFHistoryTab = 2 };
enum EFGridIndex : int { kEFOutputGrid = 0, kEFTermsGrid = 1, kEFLabGrid = 2, kEFModelGrid = 3, kEFHistoryGrid = 4 };

// Header "Имя переменной", "Способ оптимизации", "Оптимизация", "Статус", "Текущий режим",
// "Запрашиваемый режим". Tab "Параметры": the grid "Расчетное значение" (the output variable), the
// grid "Переменные" (one row per term) and, for a Lab output only, the box "Лабораторный анализ"
// (an empty grid otherwise); tab "Модель": "K=" and the coefficient of each term and "Свободный член";
// tab "Обзор", shown for a Lab output only: `history` when it was read for this function.
PageSnapshot BuildEFPage(const TProcessor& proc, const TEF& ef, const LabHistoryState& history);

}  // namespace velmora::views
