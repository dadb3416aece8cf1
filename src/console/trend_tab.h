// The processor page's "Тренды" tab: the selected processor's trends while its page and that tab are
// in front, none otherwise, so the trend view holds a page only while it is seen.
#pragma once

#include <QObject>

class QStackedWidget;

namespace velmora::console {

struct WindowState;
class SnapshotPage;
class TrendView;

class TrendTab : public QObject {
  Q_OBJECT
 public:
  // `stack` shows the pages; the view goes into `proc_page`'s tab.
  TrendTab(SnapshotPage& proc_page, QStackedWidget& stack, const WindowState& state, QObject* parent);

 public Q_SLOTS:
  // Holds the page of the processor in front, or lets the held one go.
  void Follow();

 private:
  SnapshotPage& page_;
  QStackedWidget& stack_;
  const WindowState& state_;
  TrendView* view_ = nullptr;
};

}  // namespace velmora::console
