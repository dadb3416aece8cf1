// The coefficient dialog of an economic function's term or constant: "Коэффициент", "OK", "Отмена".
#pragma once

#include <QDialog>

#include "views/ef_term_dialog.h"

class QLineEdit;

namespace velmora::console {

class EfTermDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit EfTermDialogWidget(const views::TermDialog& dialog, QWidget* parent = nullptr);
  std::string text() const;
  QLineEdit* field() const { return field_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* field_;
};

}  // namespace velmora::console
