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
  // Nothing is held.
  void ShowPanel(const views::PropertyPanel& panel);
  // Takes the panel's values as they are now (same rows as shown), except where the operator is at
  // work: a value whose editor is open, or one the operator has typed or chosen (held until the page
  // is shown afresh).
  void FollowPanel(const views::PropertyPanel& panel);
  // The "Значение" texts, row by row, as the operator left them.
  std::vector<std::string> Values() const;
  // Whether the operator has typed into or chosen the value of `row`.
  bool Held(int row) const;
  // Puts the operator's text into the value of `row` and holds it (a page shown afresh keeps it).
  void Hold(int row, const QString& text);
  // Opens the editor of the value cell of `row` (as a click does).
  void EditRow(int row);
};

}  // namespace velmora::console
