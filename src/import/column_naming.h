// The naming dialog "Имя переменной": the names it offers for a marked column and what a choice binds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/import_grid.h"

namespace velmora {

inline constexpr std::string_view kNamingCaption = "Имя переменной";
inline constexpr std::string_view kNamingAdd = "Добавить";
inline constexpr std::string_view kNamingCancel = "Отмена";

// One item of the combo box: its text and the binding it gives (-2 for the title cell).
struct NamingChoice {
  std::string text;
  int32_t id = 0;
  int32_t order = 0;
};

// The items for column col: first its title cell (grid row title row + 1), then the names of the
// processor's variables whose role is the column's mark, in index order.
std::vector<NamingChoice> NamingChoices(const TXLSImport& s, int col);

// "Добавить": `item` is the chosen item's position in NamingChoices, or -1 when the text was typed.
// A typed text binds a new variable of that name (-1), the first item a new variable named after the
// title cell (-2), any other item that variable; row 1 of the column shows the name. An empty typed
// text or an item outside the list changes nothing and gives false.
bool NameColumn(TXLSImport& s, int col, int item, std::string_view typed);

}  // namespace velmora
