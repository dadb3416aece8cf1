// The naming dialog "Имя переменной": a combo box of names for a marked column, "Добавить", "Отмена".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "import/column_naming.h"

class QComboBox;
class QPushButton;

namespace velmora::console {

class ColumnNamingDialogWidget : public QDialog {
  Q_OBJECT
 public:
  ColumnNamingDialogWidget(const std::vector<NamingChoice>& items, QWidget* parent = nullptr);

  // After "Добавить": the chosen item's position, or -1 when the text was typed; and the text.
  int chosenItem() const;
  std::string typedText() const;

  QComboBox* combo() const { return combo_; }
  QPushButton* addButton() const { return add_; }

 private:
  QComboBox* combo_;
  QPushButton* add_;
};

}  // namespace velmora::console
