// ArchiveCompareDialogWidget: the archive comparison window (keep the archive, start a new one, or cancel).
#pragma once

#include <QDialog>

#include "model/ports.h"

namespace velmora::console {

class ArchiveCompareDialogWidget : public QDialog {
  Q_OBJECT
 public:
  ArchiveCompareDialogWidget(const QString& processor, const ArchiveQuestion& question,
                             QWidget* parent = nullptr);
  // The operator's answer; Cancel when the window was closed.
  ArchiveChoice choice() const { return choice_; }

 private:
  ArchiveChoice choice_ = ArchiveChoice::Cancel;
};

}  // namespace velmora::console
