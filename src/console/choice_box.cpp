// The drop-down that changes nothing unless its list is open.
#include "console/choice_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QWheelEvent>

namespace velmora::console {
namespace {

// Keys that open the list: they go on to the list as usual.
bool OpensList(const QKeyEvent& key) {
  if (key.key() == Qt::Key_F4 || key.key() == Qt::Key_Space) return true;
  return (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up) && (key.modifiers() & Qt::AltModifier);
}

// Keys that move the current entry of a closed list.
bool MovesEntry(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

}  // namespace

ChoiceBox::ChoiceBox(QWidget* parent) : QComboBox(parent) {
  // A click or the keyboard focuses it; the wheel alone must not.
  setFocusPolicy(Qt::StrongFocus);
}

bool ChoiceBox::IsOpen() const { return view() && view()->isVisible(); }

void ChoiceBox::wheelEvent(QWheelEvent* event) {
  // Left to the widget underneath (a page scrolls), never a change of the entry.
  event->ignore();
}

void ChoiceBox::keyPressEvent(QKeyEvent* event) {
  if (!IsOpen() && !OpensList(*event)) {
    // An editable list takes typing into its text; a closed one never moves its entry by key, nor
    // jumps to the entry a typed letter starts.
    const bool typing = isEditable() && !MovesEntry(*event);
    const bool letter = !event->text().isEmpty() && event->text().at(0).isPrint();
    if (!typing && (MovesEntry(*event) || letter)) {
      // Taken here: passed on, the arrows would move the grid or the page underneath instead.
      event->accept();
      return;
    }
  }
  QComboBox::keyPressEvent(event);
}

}  // namespace velmora::console
