// The trend view's feed from the engine thread: a page's points once when it is shown, then only
// the points added since, after every tick and command.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "console/engine_worker.h"
#include "console/trend_graph.h"
#include "model/trend_records.h"
#include "views/trend_page.h"

namespace velmora::console {

// What the engine sends: the page's settings and either all its points or the new ones.
struct TrendFeedMessage {
  quint64 generation = 0;  // of the Follow it answers; older ones are dropped
  views::TrendPageInfo info;
  bool full = false;  // the curves replace the chart's (a page shown, reloaded or rescaled)
  // Per trend, when full: all its points, already in the chart's form (the one copy the chart keeps).
  std::vector<TrendCurvePoints> curves;
  // Per trend, otherwise: the points added since.
  std::vector<std::vector<TrendPoint>> points;
};
using TrendFeedMessagePtr = std::shared_ptr<TrendFeedMessage>;

class TrendFeed : public QObject {
  Q_OBJECT
 public:
  // Runs on the engine thread after an engine command; returns what to do on the UI thread then.
  using Job = std::function<std::function<void()>(Station&)>;

  explicit TrendFeed(EngineWorker* worker, QObject* parent = nullptr);
  ~TrendFeed() override;

  // Follows the current page of processor `proc` of application `app`: all its points now, then
  // the new ones. Returns the generation its messages carry.
  quint64 Follow(int app, int proc);
  // Stops following and drops whatever is still on its way. Nothing is posted once the worker is
  // gone (a window outliving its session).
  void Stop();
  quint64 generation() const { return generation_; }

  // Sends the followed page again with its points from `from` (a chart date-time) on, the part
  // before the points in memory read from the archive; nothing when memory reaches that far.
  void LoadFrom(double from);

  // Runs `job` on the engine thread as an operator command (it may change the records); the
  // continuation it returns runs on the UI thread unless this feed is gone by then.
  void Run(Job job);

 Q_SIGNALS:
  void received(velmora::console::TrendFeedMessagePtr message);

 private:
  struct State;
  QPointer<EngineWorker> worker_;  // null once the session has let the worker go
  std::shared_ptr<State> state_;
  quint64 generation_ = 0;
};

}  // namespace velmora::console

Q_DECLARE_METATYPE(velmora::console::TrendFeedMessagePtr)
