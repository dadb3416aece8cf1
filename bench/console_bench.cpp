// Benchmark of the console's drawing side, offscreen: applying the largest page (a variable set of
// 100 variables) to its widgets (goal under 10 ms), alone and with the full message list open under
// it, the live property page following a frame, and from the start of `velmora FILE.flt` on the
// example to the first painted window (goal under 1 s), in process and as a whole program.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QVBoxLayout>

#include "console/console_session.h"
#include "console/first_paint.h"
#include "console/message_strip_widget.h"
#include "console/property_page_widget.h"
#include "console/snapshot_page.h"
#include "full_station.h"
#include "history/message_list.h"
#include "model/date_text.h"
#include "views/property_page.h"
#include "views/varset_page.h"

namespace velmora {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "console_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Left to the end of the process: destroyed among the exit handlers, after Qt's own statics, it
  // crashes the program on its way out.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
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
  const bool paint = state.range(0) != 0;
  bool flip = false;
  for (auto _ : state) {
    page.Apply(flip ? a : b);
    if (paint) page.repaint();  // the paint the refresh causes, done now
    flip = !flip;
  }
}
BENCHMARK(BM_ApplyVarSetPage)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The property page following its frames: two pages of a CV whose every value differs, so every
// follow changes every value cell.
void BM_FollowPropertyPage(benchmark::State& state) {
  App();
  const bench::FullStation& s = bench::FullSize();
  const views::PropertyPage a =
      views::BuildPropertyPage(&s.proc->varsets[1], s.proc->var(21), views::Role::Administrator);
  views::PropertyPage b = a;
  for (auto& panel : b.panels)
    for (auto& row : panel.rows) row.value += "1";
  console::PropertyPageWidget page;
  page.resize(1600, 900);
  page.show();
  page.ShowPage(a);
  QApplication::processEvents();
  const bool paint = state.range(0) != 0;
  bool flip = false;
  for (auto _ : state) {
    page.Follow(flip ? a : b);
    if (paint) page.repaint();
    flip = !flip;
  }
}
BENCHMARK(BM_FollowPropertyPage)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same refresh with the message strip open under the page on its "Сообщения" tab, the list full
// (1000 lines): each frame brings one new line, which drops the oldest. The page keeps its size.
void BM_ApplyVarSetPageWithMessages(benchmark::State& state) {
  App();
  const bench::FullStation& s = bench::FullSize();
  views::PageSnapshot a = views::BuildVarSetPage(*s.proc, s.proc->varsets[1], true, {0, 0});
  views::PageSnapshot b = a;
  for (auto& grid : b.grids)
    for (auto& row : grid.rows)
      for (auto& cell : row) cell.text += "1";
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* page = new console::SnapshotPage(views::Page::VarSetRT, &window);
  auto* strip = new console::MessageStripWidget(&window);
  layout->addWidget(page, 1);
  layout->addWidget(strip);
  strip->SetOpen(true);
  strip->tabs()->setCurrentIndex(1);
  const TimePoint at = std::chrono::system_clock::now();
  const auto line = [at](std::size_t n) {
    return MessageLine{at, FormatDateTime(at),
                       "Group.connect attempt FIC" + std::to_string(n) + ".PV -2147467259"};
  };
  std::vector<MessageLine> full;
  for (std::size_t n = 0; n < kMaxMessageLines; ++n) full.push_back(line(n));
  strip->AddLines(full, kMaxMessageLines);
  window.resize(1600, 900 + strip->sizeHint().height());
  window.show();
  page->Apply(a);
  QApplication::processEvents();
  const bool paint = state.range(0) != 0;
  bool flip = false;
  std::size_t n = kMaxMessageLines;
  for (auto _ : state) {
    page->Apply(flip ? a : b);
    strip->AddLines({line(n++)}, kMaxMessageLines);
    if (paint) window.repaint();
    flip = !flip;
  }
}
BENCHMARK(BM_ApplyVarSetPageWithMessages)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
    console::FirstPaintProbe probe(session.window());
    session.window().resize(1600, 900);
    session.window().show();
    session.Start();
    while (!probe.done())
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    state.PauseTiming();
    session.Stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole program: `velmora FILE.flt --quit-when-shown`, from the start of the process to its exit
// after the first painted window (the exit is a few milliseconds of it).
void BM_ProgramStartToFirstPaintedWindow(benchmark::State& state) {
  App();
  for (auto _ : state) {
    QTemporaryDir work;
    QProcess velmora;
    velmora.setWorkingDirectory(work.path());
    velmora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    velmora.start(QStringLiteral(VELMORA_CONSOLE_PROGRAM),
                  {QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt"),
                   QStringLiteral("--quit-when-shown"), QStringLiteral("--workdir"), work.path()});
    if (!velmora.waitForFinished(30000) || velmora.exitCode() != 0) {
      state.SkipWithError("velmora did not start and quit");
      return;
    }
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
  }
}
BENCHMARK(BM_ProgramStartToFirstPaintedWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
