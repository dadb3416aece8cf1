// PropertyPageWidget: the property page of one variable: the header boxes, "Save" and "Exit", and the panels.
#pragma once

#include <QWidget>
#include <vector>

#include "views/property_page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::console {

class PropertyPanelGrid;

class PropertyPageWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PropertyPageWidget(QWidget* parent = nullptr);

  // Shows the page as the views built it, afresh: nothing the operator typed or chose is kept.
  void ShowPage(const views::PropertyPage& page);
  // The page of the next frame: the header and every value follow it except where the operator is
  // at work (a value typed into or chosen, the requested mode chosen, an editor open), which keeps
  // the operator's text until the page is shown afresh. A page of another variable is shown afresh;
  // a page whose variable is gone keeps the last values, says why and turns "Save" off.
  void Follow(const views::PropertyPage& page);
  // The page as last shown or followed.
  const views::PropertyPage& page() const { return page_; }
  // What the operator left: every panel's values (the operator's where held, else the page's) and
  // the requested mode when the operator chose one.
  views::PropertyEdits Edits() const;

  PropertyPanelGrid* panel(int i) const { return grids_.at(i); }
  int panelCount() const { return static_cast<int>(grids_.size()); }
  QComboBox* reqMode() const { return req_mode_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* exitButton() const { return exit_; }
  // The line that says the variable is gone; hidden while the page follows it.
  QLabel* goneLine() const { return gone_; }

 Q_SIGNALS:
  void saveRequested();
  void exitRequested();

 protected:
  // Escape leaves as "Exit" does: nothing stored. An open panel editor takes it first.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowHeader(const views::PropertyPage& page);
  void BuildPanels(const views::PropertyPage& page);

  views::PropertyPage page_;
  bool req_mode_held_ = false;  // the operator chose a requested mode
  QLabel* gone_;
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
