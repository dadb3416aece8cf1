// The console's one drop-down list. A value is chosen only in the opened list (a click, or Enter or
// Space there): over a closed list the wheel scrolls what lies under it, and the arrow, page and
// letter keys do nothing, so no turn of the wheel or stray key press requests a mode or a value.
// Every list of the console is a ChoiceBox; build none from QComboBox directly.
#pragma once

#include <QComboBox>

namespace velmora::console {

class ChoiceBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ChoiceBox(QWidget* parent = nullptr);

  // Whether the list is open (its popup shown).
  bool IsOpen() const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velmora::console
