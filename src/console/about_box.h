// The about box: the product's name, its title lines and version, and "Ok".
#pragma once

#include <QDialog>

namespace velmora::console {

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace velmora::console
