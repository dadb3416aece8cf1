// Benchmark of the console's drawing side, offscreen: applying the largest page (a variable set of
// 100 variables) to its widgets (goal under 10 ms), and from the start of `velmora FILE.flt` on the
// example to the first painted window (goal under 1 s).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTreeView>

#include "console/console_session.h"
#include "console/snapshot_page.h"
#include "full_station.h"
#include "views/varset_page.h"

namespace velmora {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "console_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// Two snapshots of the same page whose values differ, so every apply changes every cell.
void BM_ApplyVarSetPage(benchmark::State& state) {
  App();
  const bench::FullStation& s = bench::FullSize();
  views::PageSnapshot a = views::BuildVarSetPage(*s.proc, s.proc->varsets[1], true, {0, 0});
  views::PageSnapshot b = a;
  for (auto& grid : b.grids)
    for (auto& row : grid.rows)
      for (auto& cell : row) cell.text += "1";
  console::SnapshotPage page(views::Page::VarSetRT);
  page.resize(1600, 900);
  page.show();
  page.Apply(a);
  QApplication::processEvents();
  bool flip = false;
  for (auto _ : state) {
    page.Apply(flip ? a : b);
    page.repaint();  // the paint the refresh causes, done now
    flip = !flip;
  }
}
BENCHMARK(BM_ApplyVarSetPage)->Unit(benchmark::kMillisecond);

// Notes the first paint of the tree, which is drawn with the window's first frame.
class FirstPaint : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void BM_StartToFirstPaintedWindow(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QTemporaryDir work;
    QElapsedTimer t;
    t.start();
    console::EngineOptions opts;
    opts.workDir = work.path().toStdString();
    opts.project = VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt";
    console::ConsoleSession session(opts, true);
    FirstPaint probe;
    session.window().tree()->viewport()->installEventFilter(&probe);
    session.window().resize(1600, 900);
    session.window().show();
    session.Start();
    // The project's frame drawn, then the paint that shows it.
    while (!session.window().frame() || session.window().frame()->applicationCount == 0)
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    probe.painted = false;
    while (!probe.painted) QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    session.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
