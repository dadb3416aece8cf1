// ProcessorWatchdogDialogWidget "Сторож процессора": the watchdog's server, both tags and the time limit.
#pragma once

#include <QDialog>

#include "views/watchdog_dialogs.h"

class QComboBox;
class QLineEdit;

namespace velmora::console {

class ProcessorWatchdogDialogWidget : public QDialog {
  Q_OBJECT
 public:
  explicit ProcessorWatchdogDialogWidget(const views::ProcessorWatchdogDialog& dialog,
                                         QWidget* parent = nullptr);
  views::ProcessorWatchdogDialog Dialog() const;
  QLineEdit* timeLimit() const { return time_; }

 private:
  views::ProcessorWatchdogDialog dialog_;
  QComboBox* server_;
  QLineEdit* is_alive_;
  QLineEdit* it_is_alive_;
  QLineEdit* time_;
};

}  // namespace velmora::console
