// The tabs each page has, in order.
#include "views/page_tabs.h"

namespace velmora::views {

// Tabs are returned in display order; any page not listed here gets an empty list.
std::vector<PageTab> TabsOf(Page page) {
  switch (page) {
    case Page::ProcRT:
      return {{"Наборы переменных"},
              {"Косвенные измерения"},
              {"Матрица управлений"},
              {"Диагностика"},
              {"Сторожевые таймеры"},
              {"Тренды"},
              {"Прогноз"}};
    case Page::VarSetRT:
      return {{"Управление"}, {"Вычисление"}};
    case Page::EstSheet:
      return {{"Параметры"}, {"Модель"}, {"Обзор"}};
    default:
      return {};
  }
}

}  // namespace velmora::views
