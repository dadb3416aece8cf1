// The first-paint probe watches the tree's paint events.
#include "console/first_paint.h"

#include <QEvent>
#include <QTreeView>

#include "console/main_window.h"

namespace velmora::console {

FirstPaintProbe::FirstPaintProbe(MainWindow& window) : window_(window) {
  // The filter goes on the tree's viewport, since an item view paints there rather than on the
  // tree widget itself.
  window_.findChild<QTreeView*>(QStringLiteral("structureTree"))->viewport()->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject*, QEvent* event) {
  // Fires once, on the first paint after a frame reports at least one application; returning false
  // lets the paint go ahead.
  if (!done_ && event->type() == QEvent::Paint && window_.frame() && window_.frame()->applicationCount > 0) {
    done_ = true;
    Q_EMIT painted();
  }
  return false;
}

}  // namespace velmora::console
