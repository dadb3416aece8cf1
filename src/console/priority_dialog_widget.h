// The priority dialog "Приоритет переменной при управлении": one number field, "Изменить" and "Отмена".
#pragma once

#include <QDialog>

#include "views/priority_dialog.h"

class QLineEdit;

namespace velmora::console {

class PriorityDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit PriorityDialogWidget(const views::PriorityDialog& dialog, QWidget* parent = nullptr);
  // The field's text as typed.
  std::string text() const;
  QLineEdit* field() const { return field_; }

 private:
  QLineEdit* field_;
};

}  // namespace velmora::console
