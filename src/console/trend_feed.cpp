// The engine side of the trend feed: which page is followed, what the UI already holds, and the
// copies of new points it sends.
#include "console/trend_feed.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "console/parallel_work.h"
#include "engine/station.h"
#include "history/archive_cells.h"
#include "history/archive_time.h"
#include "model/application_record.h"
#include "trends/trend_series.h"

namespace velmora::console {

// Shared by the UI and engine threads. `sink` is guarded by `mutex`; the rest is the engine
// thread's only.
struct TrendFeed::State {
  std::mutex mutex;
  TrendFeed* sink = nullptr;

  bool following = false;
  quint64 generation = 0;
  int app = 0, proc = 0;
  // What the UI holds: the page, its trends and series, their scales and point counts.
  const TProcessor* processor = nullptr;
  int page = 0;
  bool relative = false;
  std::vector<const TTrend*> trends;
  std::vector<const SampleSeries*> series;
  std::vector<std::pair<double, double>> scales;
  std::vector<std::size_t> sent;
  views::TrendPageInfo info;
  bool taken = false;

  // Sends under the lock, so that the sink cannot go away meanwhile.
  void Send(TrendFeedMessagePtr message) {
    std::lock_guard lock(mutex);
    if (sink != nullptr) Q_EMIT sink->received(std::move(message));
  }

  // After every tick and command: a full take when the page is not the one the UI holds,
  // otherwise the new points and any change of settings.
  void Follow(const Station& st) {
    if (!following) return;
    const TApp* a = st.ctx.apps.find(app);
    const TProcessor* p = a != nullptr ? a->processors.find(proc) : nullptr;
    auto message = std::make_shared<TrendFeedMessage>();
    message->generation = generation;
    if (p == nullptr) {
      // The processor is gone: an empty page, once.
      if (taken && processor == nullptr) return;
      processor = nullptr;
      taken = true;
      trends.clear();
      message->full = true;
      message->info.app = app;
      message->info.proc = proc;
      info = message->info;
      Send(std::move(message));
      return;
    }
    const TTrends& set = p->trends;
    const int cur = set.curPage;
    const TPage& pg = set.pages[cur];
    bool same = taken && p == processor && cur == page && pg.allInOneCheck == relative &&
                static_cast<std::size_t>(pg.numOfVar) == trends.size();
    for (int i = 1; same && i <= pg.numOfVar; ++i) {
      const TTrend* t = pg.variables[i].get();
      same = t == trends[i - 1] && t != nullptr && t->series.get() == series[i - 1] &&
             std::make_pair(t->k, t->a0) == scales[i - 1] &&
             (t->series == nullptr || t->series->points.size() >= sent[i - 1]);
    }
    views::TrendPageInfo now = views::BuildTrendPageInfo(pg, app, proc, cur);
    if (same) {
      for (std::size_t i = 0; i < now.trends.size(); ++i)
        now.trends[i].columnMissing = info.trends[i].columnMissing;
      bool any = false;
      message->points.resize(trends.size());
      for (std::size_t i = 0; i < trends.size(); ++i) {
        if (series[i] == nullptr) continue;
        const auto& pts = series[i]->points;
        if (pts.size() > sent[i]) {
          message->points[i].assign(pts.begin() + static_cast<std::ptrdiff_t>(sent[i]), pts.end());
          sent[i] = pts.size();
          any = true;
        }
      }
      if (!any && now == info) return;
    } else {
      views::MarkMissingColumns(*p, now);
      processor = p;
      page = cur;
      relative = pg.allInOneCheck;
      trends.clear();
      series.clear();
      scales.clear();
      sent.clear();
      message->full = true;
      for (int i = 1; i <= pg.numOfVar; ++i) {
        const TTrend* t = pg.variables[i].get();
        trends.push_back(t);
        series.push_back(t != nullptr ? t->series.get() : nullptr);
        scales.emplace_back(t != nullptr ? t->k : 1, t != nullptr ? t->a0 : 0);
        sent.push_back(t != nullptr && t->series ? t->series->points.size() : 0);
      }
      // The curves in the chart's form, long ones on several cores (this thread waits for them, so
      // nothing changes the series meanwhile).
      message->curves.resize(series.size());
      ShareOut(
          series.size(), [&](std::size_t i) { return sent[i]; }, kSharedPoints,
          [&](std::size_t i) {
            if (series[i] != nullptr) message->curves[i] = PrepareCurve(series[i]->points);
          });
      taken = true;
    }
    info = now;
    message->info = std::move(now);
    Send(std::move(message));
  }

  // The page's points from `from` (a chart date-time) on, as a full take: what lies before the
  // points in memory (the live window) is read from the archive. Nothing when memory reaches back
  // that far already; an archive that cannot be read is reported and the chart keeps its points.
  void LoadFrom(Station& st, double from) {
    if (!following || !taken || processor == nullptr) return;
    const TApp* a = st.ctx.apps.find(app);
    if (a == nullptr || a->processors.find(proc) != processor) return;  // Follow takes it anew
    bool before = false;
    for (const TTrend* t : trends)
      if (t != nullptr && t->variable != nullptr &&
          (!t->series || t->series->points.empty() || t->series->points.front().time > from))
        before = true;
    if (!before) return;
    auto message = std::make_shared<TrendFeedMessage>();
    message->generation = generation;
    const auto start = static_cast<CivilSeconds>(std::floor(from * kSecondsPerDay + 1e-6));
    try {
      auto points = TrendRange(*processor, trends, start, std::numeric_limits<CivilSeconds>::max() / 2);
      message->curves.resize(points.size());
      ShareOut(
          points.size(), [&](std::size_t i) { return points[i].size(); }, kSharedPoints,
          [&](std::size_t i) {
            message->curves[i] = PrepareCurve(points[i]);
            std::vector<TrendPoint>().swap(points[i]);  // each curve held once more only while prepared
          });
    } catch (const ArchiveError& e) {
      st.notifier.Message(std::string("Архив не прочитан: ") + e.what());
      return;
    }
    for (std::size_t i = 0; i < trends.size(); ++i) sent[i] = series[i] != nullptr ? series[i]->points.size() : 0;
    message->full = true;
    message->info = info;
    Send(std::move(message));
  }
};

TrendFeed::TrendFeed(EngineWorker* worker, QObject* parent)
    : QObject(parent), worker_(worker), state_(std::make_shared<State>()) {
  qRegisterMetaType<TrendFeedMessagePtr>();
  state_->sink = this;
  worker_->AddListener([state = state_](const Station& st) {
    {
      std::lock_guard lock(state->mutex);
      if (state->sink == nullptr) return false;  // the view is gone: drop the listener
    }
    state->Follow(st);
    return true;
  });
}

TrendFeed::~TrendFeed() {
  std::lock_guard lock(state_->mutex);
  state_->sink = nullptr;
}

quint64 TrendFeed::Follow(int app, int proc) {
  const quint64 gen = ++generation_;
  if (!worker_) return gen;
  worker_->Post([state = state_, app, proc, gen](Station&, views::ConsoleView&) {
    state->following = true;
    state->generation = gen;
    state->app = app;
    state->proc = proc;
    state->taken = false;
    state->processor = nullptr;
    state->trends.clear();
  });
  return gen;
}

void TrendFeed::Stop() {
  ++generation_;
  if (!worker_) return;
  worker_->Post([state = state_](Station&, views::ConsoleView&) {
    state->following = false;
    state->taken = false;
    state->trends.clear();
    state->series.clear();
    state->info = {};
  });
}

void TrendFeed::LoadFrom(double from) {
  if (!worker_) return;
  worker_->Post([state = state_, from](Station& st, views::ConsoleView&) { state->LoadFrom(st, from); });
}

void TrendFeed::Run(Job job) {
  if (!worker_) return;
  worker_->Post([state = state_, job = std::move(job)](Station& st, views::ConsoleView&) {
    std::function<void()> then = job(st);
    if (!then) return;
    std::lock_guard lock(state->mutex);
    if (state->sink != nullptr) QMetaObject::invokeMethod(state->sink, std::move(then), Qt::QueuedConnection);
  });
}

}  // namespace velmora::console
