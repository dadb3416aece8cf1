// PropertyPageWidget: the property page of one variable: the header boxes, "Save" and "Exit", and the panels.
#pragma once

#include <QWidget>
#include <vector>

#include "views/property_page.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace velmora::console {

class PropertyPanelGrid;

class PropertyPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyPageWidget(QWidget* parent = nullptr);

  // Shows the page as the views built it.
  void ShowPage(const views::PropertyPage& page);
  const views::PropertyPage& page() const { return page_; }
  // What the operator left: every panel's values and the requested mode.
  views::PropertyEdits Edits() const;

  PropertyPanelGrid* panel(int i) const { return grids_.at(i); }
  int panelCount() const { return static_cast<int>(grids_.size()); }
  QComboBox* reqMode() const { return req_mode_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* exitButton() const { return exit_; }

 Q_SIGNALS:
  void saveRequested();
  void exitRequested();

 private:
  views::PropertyPage page_;
  QLineEdit* name_;
  QLineEdit* status_;
  QLineEdit* act_mode_;
  QComboBox* req_mode_;
  QPushButton* save_;
  QPushButton* exit_;
  QWidget* panels_host_;
  std::vector<PropertyPanelGrid*> grids_;
};

}  // namespace velmora::console
