// ServerDialogWidget "Параметры ОРС-источника": the source and server names and the settings that apply.
#pragma once

#include <QDialog>

#include "views/server_dialog.h"

class QLabel;
class QLineEdit;

namespace velmora::console {

class ServerDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit ServerDialogWidget(const views::ServerDialog& dialog, QWidget* parent = nullptr);
  // The dialog's state with the two fields as typed.
  views::ServerDialog Dialog() const;
  QLineEdit* aliasEdit() const { return alias_; }
  QLineEdit* nameEdit() const { return name_; }

 private:
  void ShowSettings();

  views::ServerDialog dialog_;
  QLineEdit* alias_;
  QLineEdit* name_;
  QLabel* settings_;
};

}  // namespace velmora::console
