// TForm8: the archive comparison window (keep the archive, start a new one, or cancel).
#pragma once

#include <QDialog>

#include "model/ports.h"

namespace velmora::console {

class TForm8 : public QDialog {
  Q_OBJECT
 public:
  TForm8(const QString& processor, const ArchiveQuestion& question, QWidget* parent = nullptr);
  // The operator's answer; Cancel when the window was closed.
  ArchiveChoice choice() const { return choice_; }

 private:
  ArchiveChoice choice_ = ArchiveChoice::Cancel;
};

}  // namespace velmora::console
