// MvWatchdogDialogWidget: the MV watchdog of one MV: server, variable, status and request tags, action.
#pragma once

#include <QDialog>

#include "views/watchdog_dialogs.h"

class QComboBox;
class QLineEdit;

namespace velmora::console {

class MvWatchdogDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit MvWatchdogDialogWidget(const views::MVWatchdogDialog& dialog, QWidget* parent = nullptr);
  views::MVWatchdogDialog Dialog() const;

 private:
  views::MVWatchdogDialog dialog_;
  QComboBox* server_;
  QComboBox* var_;
  QLineEdit* tag_;
  QLineEdit* req_;
  QComboBox* action_;
};

}  // namespace velmora::console
