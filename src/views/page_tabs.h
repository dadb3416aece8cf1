// The tabs each page has, in order.
#pragma once

#include <vector>

#include "views/snapshot.h"

namespace velmora::views {

// Processor page: "Наборы переменных", "Косвенные измерения", "Матрица управлений", "Диагностика",
// "Сторожевые таймеры", "Тренды", "Прогноз"; variable-set page: "Управление", "Вычисление"; economic-function
// page: "Параметры", "Модель", "Обзор"; the other pages have none. Every tab visible.
std::vector<PageTab> TabsOf(Page page);

}  // namespace velmora::views
