// Tells when the window is first painted with a loaded project in it (start-up timing).
#pragma once

#include <QObject>

namespace velmora::console {

class MainWindow;

class FirstPaintProbe : public QObject {
  Q_OBJECT
 public:
  explicit FirstPaintProbe(MainWindow& window);
  bool done() const { return done_; }

 Q_SIGNALS:
  // Once, at the first paint of the tree after a frame with an application arrived.
  void painted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindow& window_;
  bool done_ = false;
};

}  // namespace velmora::console
