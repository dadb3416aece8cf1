// One property panel as a grid ("Параметр", "Описание", "Значение") whose value cells open their
// row's editor: a text field or a list, placed over the cell.
#pragma once

#include <QTableWidget>
#include <string>
#include <vector>

#include "views/property_page.h"

namespace velmora::console {

class PropertyPanelGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit PropertyPanelGrid(QWidget* parent = nullptr);

  // Fills the grid with the panel's rows; the values are editable only where the row has an editor.
  void ShowPanel(const views::PropertyPanel& panel);
  // The "Значение" texts, row by row, as the operator left them.
  std::vector<std::string> Values() const;
  // Opens the editor of the value cell of `row` (as a click does).
  void EditRow(int row);
};

}  // namespace velmora::console
