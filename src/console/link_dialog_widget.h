// LinkDialogWidget "Связь по интерфейсу": the OPC page and the page of links between processors.
#pragma once

#include <QDialog>
#include <functional>

#include "views/link_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

namespace velmora::console {

class LinkDialogWidget : public QDialog {
  Q_OBJECT
 public:
  // `source_variables` gives the variables of the application's processor at a list position, for
  // refilling the source list when another processor is chosen.
  LinkDialogWidget(const views::LinkDialog& dialog,
                   std::function<std::vector<std::string>(int)> source_variables, QWidget* parent = nullptr);

  // The dialog's state with every field as the operator left it.
  views::LinkDialog Dialog() const;

  QTabWidget* pages() const { return pages_; }
  QToolButton* arrow() const { return arrow_; }
  QLabel* directionLabel() const { return direction_; }
  QComboBox* attribute() const { return attr_; }
  QComboBox* sourceProcessor() const { return proc_; }
  QComboBox* sourceVariable() const { return source_; }

 private:
  void ShowDirection();

  views::LinkDialog dialog_;
  std::function<std::vector<std::string>(int)> source_variables_;
  QTabWidget* pages_;
  QComboBox* var_;
  QComboBox* server_;
  QLineEdit* tag_;
  QToolButton* arrow_;
  QLabel* direction_;
  QComboBox* attr_;
  QComboBox* proc_;
  QComboBox* source_;
  QComboBox* receiving_;
  QComboBox* proc_attr_;
};

}  // namespace velmora::console
