// Choices of the naming dialog and the binding each gives.
#include "import/column_naming.h"

#include "model/coded_values.h"

namespace velmora {

std::vector<NamingChoice> NamingChoices(const TXLSImport& s, int col) {
  std::vector<NamingChoice> items;
  // The title item carries -2 as id and order. Grid row titleRow + 1 shows table row titleRow, so
  // titleRow 3 offers the text of table row 3.
  items.push_back({std::string(GridText(s, s.settings.titleRow + 1, col)), -2, -2});
  const std::string_view mark = GridText(s, 0, col);
  for (const XLSVarInfo& v : s.vars)
    if (!mark.empty() && RoleText(v.role) == mark) items.push_back({v.name, v.index, v.Order});
  return items;
}

bool NameColumn(TXLSImport& s, int col, int item, std::string_view typed) {
  XLSBinding* b = BindingOf(s, col);
  // Only a column that already has a binding entry can be named; ClickGrid adds that entry when
  // the column is marked.
  if (!b || col < 1 || col >= GridCols(s)) return false;
  std::string& name = s.nameRow[static_cast<std::size_t>(col)];
  if (item < 0) {
    if (typed.find_first_not_of(' ') == std::string_view::npos) return false;
    b->id = -1;
    b->order = -1;
    name = typed;
    return true;
  }
  // The list is rebuilt here, so `item` points at the right entry only while the variables and
  // marks are still as the dialog showed them.
  const std::vector<NamingChoice> items = NamingChoices(s, col);
  if (static_cast<std::size_t>(item) >= items.size()) return false;
  b->id = items[static_cast<std::size_t>(item)].id;
  b->order = items[static_cast<std::size_t>(item)].order;
  // Row 1 takes the item's text. For the title item, VariablesToCreate later uses this text as the
  // new variable's name.
  name = items[static_cast<std::size_t>(item)].text;
  return true;
}

}  // namespace velmora
