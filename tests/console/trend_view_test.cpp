// The trend view driven offscreen on the example after a fast run: the page taken once and then
// only new points, the read-out and its timer, the zoom rectangle, highlight in the relative view,
// the page field, release on hide; the chart menu's picture of both charts; and the curve storage
// and sampling under it (gaps, order, point counts), the curves prepared for the chart, the work
// shared among cores and the canvas' picture.
#include "console/trend_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "console/chart_image.h"
#include "console/console_session.h"
#include "console/diagnostics_chart_widget.h"
#include "console/main_window.h"
#include "console/parallel_work.h"
#include "console/snapshot_page.h"
#include "model/application_record.h"
#include "model/file_write.h"
#include "views/node_table.h"
#include "views/processor_page.h"

using namespace velmora;
using namespace velmora::console;

Q_DECLARE_METATYPE(std::vector<TrendPoint>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

const QString kExample = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt");

// The example run fast for a few minutes, then a trend view on its own showing processor 1; or,
// `in_window`, the main window shown with the trend view of its processor page.
struct TrendConsole {
  explicit TrendConsole(bool in_window = false) {
    EngineOptions opts;
    opts.workDir = dir.path().toStdString();
    opts.project = kExample.toStdString();
    opts.fast = true;
    opts.ticks = 120;
    opts.activate = true;
    session = std::make_unique<ConsoleSession>(opts, true);
    session->prompts().SetAutomatic(ArchiveChoice::Keep, true);
    session->window().ApproveClose();
    session->Start();
    ok = session->WaitForTicks(120000);
    if (in_window) {
      session->window().resize(1600, 900);
      session->window().show();
      view = session->window().findChild<console::TrendView*>(QStringLiteral("trendsTab"));
      QObject::connect(view, &TrendView::pageDrawn, view, [this](bool f) { full += f ? 1 : 0; });
      return;
    }
    host.resize(1600, 900);
    view = new TrendView(&session->worker(), &host);
    view->setGeometry(host.rect());
    QObject::connect(view, &TrendView::pageDrawn, view, [this](bool f) { full += f ? 1 : 0; });
    host.show();
    view->ShowProcessor(1, 1);
  }
  ~TrendConsole() {
    host.hide();
    session->Stop();
  }
  // Waits for the next full page, or for one after the `since`th.
  bool NextFullPage() { return FullPageAfter(full); }
  bool FullPageAfter(int since) {
    const int want = since + 1;
    QElapsedTimer t;
    t.start();
    while (full < want && t.elapsed() < 20000)
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return full >= want;
  }
  int Points(int series) const { return view->plot()->Curve(series)->points().size(); }
  // Runs on the engine thread and waits.
  template <typename F>
  void OnEngine(F f) {
    session->RunAndWait([f](Station& st, views::ConsoleView&) { f(st); });
  }
  TPage& Page(Station& st) { return st.ctx.apps[1].processors[1].trends.page(); }
  // Selects a tree node as a click does and waits for the frame that shows it.
  void Select(int kind, int app, int proc) {
    session->RunAndWait([=](Station& st, views::ConsoleView& v) {
      const views::NodeTable table = views::BuildNodeTable(st.ctx);
      const int n = views::FindNode(table, kind, app, proc, 0);
      if (n < 0) return;
      views::ClickNode(st.ctx, table, n);
      views::ShowSelection(v, st.ctx);
    });
    QTRY_VERIFY_WITH_TIMEOUT(session->window().frame() && session->window().frame()->selectedNode >= 0 &&
                                 Selected().kind == kind && Selected().app == app && Selected().proc == proc,
                             5000);
  }
  const views::NodeEntry& Selected() const {
    const views::FrameSnapshot& f = *session->window().frame();
    return f.nodes[static_cast<std::size_t>(f.selectedNode)];
  }

  QTemporaryDir dir;
  std::unique_ptr<ConsoleSession> session;
  bool ok = false;
  QWidget host;
  TrendView* view = nullptr;
  int full = 0;
};

QPoint PlotPoint(TrendView* v, double fx, double fy) {
  const views::PlotRect r = v->plot()->Plot();
  return QPoint(r.left + static_cast<int>((r.right - r.left) * fx),
                r.top + static_cast<int>((r.bottom - r.top) * fy));
}

// A mouse move with `held` pressed.
void MoveHeld(QWidget* w, Qt::MouseButton held, const QPoint& at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// A left-button drag from `from` to `to` through their middle.
void ZoomDrag(TrendPlot* plot, const QPoint& from, const QPoint& to) {
  QTest::mousePress(plot, Qt::LeftButton, {}, from);
  MoveHeld(plot, Qt::LeftButton, (from + to) / 2);
  MoveHeld(plot, Qt::LeftButton, to);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Exposes the sampling for a look at what it hands to the drawing.
class SampledGraph : public TrendGraph {
 public:
  using TrendGraph::TrendGraph;
  QVector<QCPGraphData> Sampled() const {
    QVector<QCPGraphData> out;
    getOptimizedLineData(&out, points().constBegin(), points().constEnd());
    return out;
  }
};

}  // namespace

class TrendViewTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pageTakenOnceThenOnlyNewPoints() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    TrendPlot* plot = c.view->plot();
    int trends = 0;
    c.OnEngine([&](Station& st) { trends = c.Page(st).numOfVar; });
    QVERIFY(trends >= 2);
    QCOMPARE(plot->SeriesCount(), trends);
    const int before = c.Points(0);
    QVERIFY(before > 0);
    QCOMPARE(c.view->legendGrid()->model()->rowCount(), trends);
    QCOMPARE(c.view->legend()->count(), trends);
    QCOMPARE(c.view->pageField()->text(), QStringLiteral("1"));

    // Two more processor cycles (one every 6 ticks in the example): two points more on each curve,
    // without a new full page.
    const int fulls = c.full;
    const quint64 messages = c.view->received();
    for (int i = 0; i < 2; ++i)
      c.OnEngine([](Station& st) {
        for (int t = 0; t < 6; ++t) st.Tick();
      });
    QCOMPARE(c.full, fulls);
    QCOMPARE(c.view->received(), messages + 2);
    QCOMPARE(c.Points(0), before + 2);
    std::size_t model_points = 0;
    c.OnEngine([&](Station& st) { model_points = c.Page(st).variables[1]->series->points.size(); });
    QCOMPARE(static_cast<std::size_t>(c.Points(0)), model_points);

    // Hidden, it holds nothing; shown again, it takes the page anew.
    c.view->hide();
    QCOMPARE(plot->SeriesCount(), 0);
    QCOMPARE(plot->HeldBytes(), std::size_t{0});
    c.view->show();
    QVERIFY(c.NextFullPage());
    QCOMPARE(plot->SeriesCount(), trends);
  }

  // The legend's value column holds a whole 15-digit value on one line: a cut or wrapped number
  // ("0,…") would show the operator something else than the archive holds.
  void legendShowsWholeValues() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    QTableView* grid = c.view->legendGrid();
    QVERIFY(!grid->wordWrap());
    const QFontMetrics fm(grid->font());
    QStringList texts{QStringLiteral("-0,906910300431582"), QStringLiteral("-123456,789012345")};
    for (int r = 0; r < grid->model()->rowCount(); ++r) texts << grid->model()->index(r, 3).data().toString();
    for (const QString& t : texts)
      QVERIFY2(fm.horizontalAdvance(t) + 8 <= grid->columnWidth(3), qPrintable(t));
  }

  // A date range before the points in memory (the live window) is read from the archive; the
  // new points then follow on as before.
  void dateRangeBeforeTheWindowComesFromTheArchive() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    double first = 0, last = 0;
    std::size_t kept = 0, total = 0;
    c.OnEngine([&](Station& st) {
      auto& points = c.Page(st).variables[1]->series->points;
      total = points.size();
      first = points.front().time;
      last = points.back().time;
      points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(points.size() / 2));
      kept = points.size();
    });
    c.view->hide();
    c.view->show();
    QVERIFY(c.NextFullPage());
    QCOMPARE(static_cast<std::size_t>(c.Points(0)), kept);

    const int fulls = c.full;
    c.view->ShowDates({first, last});
    QVERIFY(c.FullPageAfter(fulls));
    QCOMPARE(static_cast<std::size_t>(c.Points(0)), total);  // every point of the range again
    const views::AxisRange axis = c.view->plot()->TimeAxis();
    QVERIFY(!axis.autoMin && qFuzzyCompare(axis.min, first));

    // The next cycle appends to what the archive gave, with no full page.
    const int archived = c.Points(0);
    c.OnEngine([](Station& st) {
      for (int t = 0; t < 6; ++t) st.Tick();
    });
    QTRY_COMPARE(c.Points(0), archived + 1);
    QCOMPARE(c.full, fulls + 1);
    // Memory reaching back far enough reads nothing more.
    const quint64 messages = c.view->received();
    c.view->ShowDates({last, last + 1});
    c.OnEngine([](Station&) {});
    QCoreApplication::processEvents();
    QCOMPARE(c.view->received(), messages);
  }

  void doubleClickShowsTheReadoutAndTheTimerHidesIt() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    QTest::mouseDClick(c.view->plot(), Qt::LeftButton, {}, PlotPoint(c.view, 0.9, 0.5));
    const views::TGraphSeriesValue& r = c.view->logic().readout();
    QVERIFY(r.shown);
    QVERIFY(!r.lines[0].empty());
    QVERIFY(r.count >= 1);
    QVERIFY(QString::fromStdString(r.lines[1]).contains(QStringLiteral(": ")));
    QVERIFY(!c.view->plot()->TimeAxis().autoMax);  // the view stays still
    QTimer* timer = c.view->readoutTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 3000);
    timer->start(20);  // the same timer, sooner
    QTRY_VERIFY_WITH_TIMEOUT(!c.view->logic().readout().shown, 2000);

    // Outside the plot rectangle nothing is shown.
    QTest::mouseDClick(c.view->plot(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(!c.view->logic().readout().shown);
  }

  void wheelZoomsAndDragPansTheTimeAxis() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    TrendPlot* plot = c.view->plot();
    const views::AxisRange before = plot->TimeAxis();
    const QPoint mid = PlotPoint(c.view, 0.5, 0.5);
    const double under = plot->TimeAtPixel(mid.x());
    QWheelEvent wheel(QPointF(mid), plot->mapToGlobal(QPointF(mid)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &wheel);
    views::AxisRange after = plot->TimeAxis();
    QVERIFY(!after.autoMin && !after.autoMax && !plot->ValueAxis().autoMax);
    QVERIFY(std::fabs((after.max - after.min) - 0.8 * (before.max - before.min)) < 1e-9);
    QVERIFY(std::fabs(plot->TimeAtPixel(mid.x()) - under) < 1e-6);  // the time under the mouse stays
    // Dragging to the right with the right button shows earlier times, and opens no menu.
    QTest::mousePress(plot, Qt::RightButton, {}, mid);
    MoveHeld(plot, Qt::RightButton, mid + QPoint(200, 0));
    QTest::mouseRelease(plot, Qt::RightButton, {}, mid + QPoint(200, 0));
    QVERIFY(plot->TimeAxis().min < after.min);
    QVERIFY(std::fabs(plot->TimeAtPixel(mid.x() + 200) - under) < 1e-6);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
  }

  // The zoom rectangle dragged down-right with the left button is drawn while dragged and sets both
  // axes to it; the next cycle's points leave that view alone, a click changes nothing, and the
  // drag up-left gives the automatic axes back.
  void zoomRectangleSetsBothAxesAndTheReverseDragFreesThem() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    TrendPlot* plot = c.view->plot();
    const QPoint from = PlotPoint(c.view, 0.3, 0.2), to = PlotPoint(c.view, 0.7, 0.6);
    const double t0 = plot->TimeAtPixel(from.x()), t1 = plot->TimeAtPixel(to.x());
    const double v0 = plot->ValueAtPixel(to.y()), v1 = plot->ValueAtPixel(from.y());
    QVERIFY(t1 > t0 && v1 > v0);
    QVERIFY(plot->TimeAxis().autoMax && plot->ValueAxis().autoMax);

    QTest::mousePress(plot, Qt::LeftButton, {}, from);
    MoveHeld(plot, Qt::LeftButton, to);
    QCOMPARE(plot->ZoomBand(), std::optional<QRect>(QRect(from, to)));
    QTest::mouseRelease(plot, Qt::LeftButton, {}, to);
    QVERIFY(!plot->ZoomBand());
    const views::AxisRange time = plot->TimeAxis(), value = plot->ValueAxis();
    QVERIFY(!time.autoMin && !time.autoMax && !value.autoMin && !value.autoMax);
    const double second = 1.0 / 86400;
    QVERIFY(Near(time.min, t0, 1e-3 * second) && Near(time.max, t1, 1e-3 * second));
    QVERIFY(Near(value.min, v0, 1e-9 * std::fabs(v1 - v0)) && Near(value.max, v1, 1e-9 * std::fabs(v1 - v0)));
    // The chart draws that rectangle.
    QVERIFY(Near(plot->xAxis->range().lower, KeyOfTime(t0), 1e-3) &&
            Near(plot->xAxis->range().upper, KeyOfTime(t1), 1e-3));
    QCOMPARE(plot->yAxis->range().lower, value.min);
    QCOMPARE(plot->yAxis->range().upper, value.max);

    // A processor cycle later the new point is on the curve and the view has not moved.
    const int points = c.Points(0);
    c.OnEngine([](Station& st) {
      for (int t = 0; t < 6; ++t) st.Tick();
    });
    QTRY_COMPARE(c.Points(0), points + 1);
    QCOMPARE(plot->TimeAxis(), time);
    QCOMPARE(plot->ValueAxis(), value);
    QTest::mouseClick(plot, Qt::LeftButton, {}, PlotPoint(c.view, 0.5, 0.5));
    QCOMPARE(plot->TimeAxis(), time);
    QCOMPARE(plot->ValueAxis(), value);

    // Up-left: both axes automatic again, over every point.
    ZoomDrag(plot, to, from);
    QVERIFY(!plot->ZoomBand());
    const views::AxisRange free_time = plot->TimeAxis();
    QVERIFY(free_time.autoMin && free_time.autoMax && plot->ValueAxis().autoMin && plot->ValueAxis().autoMax);
    double first = INFINITY, last = -INFINITY;
    for (int i = 0; i < plot->SeriesCount(); ++i) {
      if (const auto p = plot->FirstPoint(i)) first = std::min(first, p->time);
      if (const auto p = plot->LastPoint(i)) last = std::max(last, p->time);
    }
    QVERIFY(Near(free_time.min, first, 1e-3 * second) && Near(free_time.max, last, 1e-3 * second));
  }

  // Both charts' menus (a right click, which leaves the diagnostics chart following): the two
  // entries; "Копировать изображение" puts the chart's picture on the clipboard; the picture written
  // to a file loads back at the chart's size; a write that fails names the file and the reason and
  // leaves a file already there as it was.
  void chartMenuSavesAndCopiesThePicture_data() {
    QTest::addColumn<bool>("trend");
    QTest::newRow("trend chart") << true;
    QTest::newRow("diagnostics chart") << false;
  }
  void chartMenuSavesAndCopiesThePicture() {
    QFETCH(bool, trend);
    std::unique_ptr<TrendConsole> console;
    std::unique_ptr<DiagnosticsChartWidget> diagnostics;
    QWidget* chart = nullptr;
    if (trend) {
      console = std::make_unique<TrendConsole>();
      QVERIFY(console->ok);
      QVERIFY(console->full >= 1 || console->NextFullPage());
      chart = console->view->chartArea();
      QTest::mouseClick(console->view->plot(), Qt::RightButton, {}, PlotPoint(console->view, 0.5, 0.5));
    } else {
      diagnostics = std::make_unique<DiagnosticsChartWidget>();
      diagnostics->resize(900, 400);
      diagnostics->show();
      chart = diagnostics.get();
      QCustomPlot* plot = diagnostics->plot();
      views::ChartDelta delta{true, {{"Read", views::Colour::Rgb(255, 0, 0), {}}}};
      for (int i = 0; i <= 10; ++i) delta.series[0].points.push_back({45000.0 + i, 1.0 + i % 3});
      diagnostics->Apply(delta);
      // A right click leaves the axes following the newest points.
      QTest::mouseClick(plot, Qt::RightButton, {}, plot->rect().center());
      diagnostics->Apply({false, {{"Read", views::Colour::Rgb(255, 0, 0), {{45100, 2}}}}});
      QVERIFY(plot->xAxis->range().upper >= 45100);
      const QPoint at = plot->rect().center();
      QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, plot->mapToGlobal(at));
      QApplication::sendEvent(plot, &right_click);
    }
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QStringList captions;
    for (const QAction* a : menu->actions()) captions << a->text();
    QCOMPARE(captions, QStringList({QStringLiteral("Сохранить изображение…"),
                                    QStringLiteral("Копировать изображение")}));
    QGuiApplication::clipboard()->clear();
    menu->actions().at(1)->trigger();
    menu->close();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), chart->size());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    QCOMPARE(SaveChartImage(chart, path), QString());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    written.close();
    QImage loaded;
    QVERIFY(loaded.loadFromData(bytes, "PNG"));
    QCOMPARE(loaded.size(), chart->size());

    const struct {
      QString path;
      int error;
    } failures[] = {
        {path, ENOSPC}, {dir.filePath(QStringLiteral("missing/chart.png")), ENOENT}, {dir.path(), EISDIR}};
    for (const auto& f : failures) {
      if (f.error == ENOSPC) file_space::SetLimit(100);  // the disk fills up during the write
      const QString message = SaveChartImage(chart, f.path);
      file_space::SetLimit(std::nullopt);
      QVERIFY2(message.contains(f.path) && message.contains(QString::fromUtf8(std::strerror(f.error))),
               qPrintable(message));
    }
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/chart.png"))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("chart.png")});
  }

  void legendClickHighlightsInTheRelativeView() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    QTest::mouseClick(c.view->button(QStringLiteral("relative")), Qt::LeftButton);
    QVERIFY(c.NextFullPage());
    TrendPlot* plot = c.view->plot();
    QVERIFY(c.view->logic().page().relative);
    QCOMPARE(plot->Curve(0)->pen().width(), 4);

    QTableView* grid = c.view->legendGrid();
    const QModelIndex row2 = grid->model()->index(1, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row2).center());
    QCOMPARE(c.view->logic().page().pickSeries, 2);
    QCOMPARE(plot->Curve(0)->pen().width(), 1);
    QCOMPARE(plot->Curve(1)->pen().width(), 4);
    // The value labels read in the second trend's units; the model keeps the highlight.
    const views::TrendInfo& t2 = c.view->logic().page().trends[1];
    QCOMPARE(c.view->logic().ValueAxisLabel(0, "0"), views::FixedTwoDecimals(-t2.a0 / t2.k));
    int pick = 0;
    c.OnEngine([&](Station& st) { pick = c.Page(st).pickSeries; });
    QCOMPARE(pick, 2);

    // Back to the absolute view: no title, value axis automatic.
    QTest::mouseClick(c.view->button(QStringLiteral("absolute")), Qt::LeftButton);
    QVERIFY(c.NextFullPage());
    QVERIFY(!c.view->logic().page().relative);
    QVERIFY(c.view->plot()->ValueAxis().autoMax);
  }

  void pageFieldClampsAndOpensThePage() {
    TrendConsole c;
    QVERIFY(c.ok);
    QVERIFY(c.full >= 1 || c.NextFullPage());
    QLineEdit* field = c.view->pageField();
    field->setText(QStringLiteral("45"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(c.NextFullPage());
    QCOMPARE(field->text(), QStringLiteral("30"));
    int cur = 0;
    c.OnEngine([&](Station& st) { cur = st.ctx.apps[1].processors[1].trends.curPage; });
    QCOMPARE(cur, 30);
    QCOMPARE(c.view->plot()->SeriesCount(), 0);
    QTest::mouseClick(c.view->button(QStringLiteral("nextPage")), Qt::LeftButton);  // stays at 30
    QCOMPARE(field->text(), QStringLiteral("30"));
    field->setText(QStringLiteral("0"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(c.NextFullPage());
    QCOMPARE(field->text(), QStringLiteral("1"));
    QVERIFY(c.view->plot()->SeriesCount() >= 2);
  }

  // Through the main window: the processor page's "Тренды" tab holds the selected processor's page
  // while the page and the tab are in front, and nothing once either is left or another node chosen.
  void trendTabHoldsOnlyThePageInFront() {
    TrendConsole c(true);
    QVERIFY(c.ok);
    int processors = 0, trends1 = 0, trends2 = 0;
    c.OnEngine([&](Station& st) {
      processors = st.ctx.apps[1].ProcN();
      trends1 = st.ctx.apps[1].proc(1).trends.page().numOfVar;
      if (processors >= 2) trends2 = st.ctx.apps[1].proc(2).trends.page().numOfVar;
    });
    QVERIFY(trends1 >= 2);
    TrendView* view = c.view;
    TrendPlot* plot = view->plot();
    c.Select(kSelProcessor, 1, 1);
    SnapshotPage* page = console::FindPage(c.session->window(), views::Page::ProcRT);
    QCOMPARE(console::FrontPage(c.session->window()), page);
    QCOMPARE(page->TabContent(views::kTrendsTab), static_cast<QWidget*>(view));
    const auto released = [&] {
      return view->processor() == std::make_pair(0, 0) && plot->SeriesCount() == 0 && plot->HeldBytes() == 0;
    };
    QVERIFY(released());  // another tab in front

    page->tabs()->setCurrentIndex(views::kTrendsTab);
    QVERIFY(c.NextFullPage());
    QCOMPARE(view->processor(), std::make_pair(1, 1));
    QCOMPARE(plot->SeriesCount(), trends1);
    QVERIFY(plot->HeldBytes() > 0);

    // Leaving the tab lets go; coming back takes the page again.
    page->tabs()->setCurrentIndex(views::kSetsTab);
    QVERIFY(released());
    page->tabs()->setCurrentIndex(views::kTrendsTab);
    QVERIFY(c.NextFullPage());
    QCOMPARE(plot->SeriesCount(), trends1);

    // Another processor: its page replaces the first one's, the tab stays in front.
    if (processors >= 2) {
      int since = c.full;
      c.Select(kSelProcessor, 1, 2);
      QCOMPARE(view->processor(), std::make_pair(1, 2));
      QVERIFY(c.FullPageAfter(since));
      QCOMPARE(plot->SeriesCount(), trends2);
      since = c.full;
      c.Select(kSelProcessor, 1, 1);
      QVERIFY(c.FullPageAfter(since));
      QCOMPARE(plot->SeriesCount(), trends1);
    }

    // Another page in front lets go; the processor again, with its trend tab still current, takes it.
    c.Select(kSelApplication, 1, 0);
    QVERIFY(released());
    const int since = c.full;
    c.Select(kSelProcessor, 1, 1);
    QCOMPARE(page->tabs()->currentIndex(), static_cast<int>(views::kTrendsTab));
    QVERIFY(c.FullPageAfter(since));
    QCOMPARE(view->processor(), std::make_pair(1, 1));
    QCOMPARE(plot->SeriesCount(), trends1);
  }

  // Curves prepared for the chart in one pass are what a plain reading gives: points in time order
  // (sorted, stable, when they come unsorted), the value range without NaN, and each run's lowest
  // and highest value or NaN for a run holding a gap.
  void preparedCurvesMatchAPlainReading_data() {
    QTest::addColumn<std::vector<TrendPoint>>("points");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<TrendPoint> sorted, unsorted, gaps;
    for (int i = 0; i < 1000; ++i) sorted.push_back({45000 + i / 86400.0, std::sin(i / 30.0)});
    unsorted = sorted;
    std::swap(unsorted[10], unsorted[900]);
    unsorted.push_back({44999, 5});  // earliest, last
    unsorted.push_back({45000 + 500 / 86400.0, -5});  // a time already there
    gaps = sorted;
    gaps[17].value = gaps[18].value = nan;   // inside a run
    gaps[998].value = nan;                   // in the tail past the last whole run
    QTest::newRow("in order") << sorted;
    QTest::newRow("out of order") << unsorted;
    QTest::newRow("gaps") << gaps;
    QTest::newRow("all gaps") << std::vector<TrendPoint>(40, TrendPoint{45000, nan});
    QTest::newRow("shorter than a run") << std::vector<TrendPoint>{{45000, 2}, {45001, 1}};
    QTest::newRow("none") << std::vector<TrendPoint>{};
  }
  void preparedCurvesMatchAPlainReading() {
    QFETCH(std::vector<TrendPoint>, points);
    std::vector<TrendPoint> want = points;
    std::stable_sort(want.begin(), want.end(), [](const TrendPoint& a, const TrendPoint& b) { return a.time < b.time; });
    const TrendCurvePoints c = PrepareCurve(points);
    QCOMPARE(c.points.size(), static_cast<qsizetype>(want.size()));
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t i = 0; i < want.size(); ++i) {
      QCOMPARE(c.points[static_cast<qsizetype>(i)].key, KeyOfTime(want[i].time));
      const double v = c.points[static_cast<qsizetype>(i)].value;
      QVERIFY(v == want[i].value || (std::isnan(v) && std::isnan(want[i].value)));
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    QCOMPARE(c.any, lo <= hi);
    if (c.any) QVERIFY(c.lo == lo && c.hi == hi);
    constexpr auto kRun = static_cast<std::size_t>(TrendData::kRun);
    QCOMPARE(c.runs.size(), want.size() / kRun);
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      double run_lo = INFINITY, run_hi = -INFINITY;
      bool gap = false;
      for (std::size_t i = r * kRun; i < (r + 1) * kRun; ++i) {
        gap |= std::isnan(want[i].value);
        run_lo = std::min(run_lo, want[i].value);
        run_hi = std::max(run_hi, want[i].value);
      }
      if (gap) {
        QVERIFY2(std::isnan(c.runs[r].lo) && std::isnan(c.runs[r].hi), qPrintable(QString("run %1").arg(r)));
      } else {
        QVERIFY2(c.runs[r].lo == run_lo && c.runs[r].hi == run_hi, qPrintable(QString("run %1").arg(r)));
      }
    }
  }

  // Work shared among cores runs every item exactly once, whatever the weights; light work stays on
  // the caller; an exception from any share reaches the caller.
  void sharedWorkRunsEachItemOnce_data() {
    QTest::addColumn<std::vector<std::size_t>>("weights");
    QTest::addColumn<std::size_t>("min_weight");
    QTest::addColumn<bool>("here_only");
    QTest::newRow("nothing") << std::vector<std::size_t>{} << std::size_t{0} << true;
    QTest::newRow("one item") << std::vector<std::size_t>{500000} << std::size_t{0} << true;
    QTest::newRow("light") << std::vector<std::size_t>(10, 10) << std::size_t{1000} << true;
    QTest::newRow("even") << std::vector<std::size_t>(10, 1000) << std::size_t{1000} << false;
    QTest::newRow("one heavy first") << std::vector<std::size_t>{1000000, 1, 1, 1, 1} << std::size_t{10} << false;
    QTest::newRow("heavy last") << std::vector<std::size_t>{1, 1, 1, 1, 1000000, 1000000} << std::size_t{10} << false;
    QTest::newRow("weightless") << std::vector<std::size_t>(7, 0) << std::size_t{0} << false;
  }
  void sharedWorkRunsEachItemOnce() {
    QFETCH(std::vector<std::size_t>, weights);
    QFETCH(std::size_t, min_weight);
    QFETCH(bool, here_only);
    std::vector<std::atomic<int>> runs(weights.size());
    std::mutex m;
    std::set<std::thread::id> threads;
    ShareOut(
        weights.size(), [&](std::size_t i) { return weights[i]; }, min_weight,
        [&](std::size_t i) {
          ++runs[i];
          std::lock_guard lock(m);
          threads.insert(std::this_thread::get_id());
        });
    for (std::size_t i = 0; i < runs.size(); ++i) QCOMPARE(runs[i].load(), 1);
    if (here_only) QVERIFY(threads.empty() || threads == std::set{std::this_thread::get_id()});
    if (!here_only && std::thread::hardware_concurrency() > 1) QVERIFY(threads.size() > 1);

    for (std::size_t bad = 0; bad < weights.size(); bad += 3) {
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, ShareOut(
          weights.size(), [&](std::size_t i) { return weights[i]; }, min_weight, [&](std::size_t i) {
            if (i == bad) throw std::runtime_error("failed");
          }));
    }
  }

  // Overlapping curves, thin and wide, drawn from the top one down with each pixel written once,
  // look as drawing them bottom up span by span does; also after a zoom, where the pixels of the
  // picture before must go.
  void overlappingCurvesLookAsDrawnBottomUp() {
    TrendPlot plot;
    plot.resize(600, 300);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
      uint32_t color;
      int width;
      double phase;
    } curves[] = {{0xFF0000, 1, 0}, {0x00AA00, 3, 0.4}, {0x0000FF, 1, 0.8}, {0x808080, 3, 0.2}};
    for (int k = 0; k < 4; ++k) {
      std::vector<TrendPoint> pts;
      for (int i = 0; i < 5000; ++i)
        pts.push_back({45000 + i / 86400.0, k == 1 && i / 100 == 25 ? nan : std::sin(i / 400.0 + curves[k].phase)});
      plot.AddCurve("T", curves[k].color)->points().Take(pts);
      plot.SetPenWidth(k, curves[k].width);
    }
    const auto bottom_up = [&] {
      const QRect area = plot.axisRect()->rect().translated(0, -1);
      QImage want(area.size(), QImage::Format_ARGB32_Premultiplied);
      want.fill(0);
      for (int k = 0; k < plot.SeriesCount(); ++k) {
        const QRgb colour = qPremultiply(plot.Curve(k)->pen().color().rgba());
        plot.Curve(k)->Spans([&](const QRect& r) {
          const QRect c = r.translated(-area.topLeft()) & want.rect();
          for (int y = c.top(); y <= c.bottom(); ++y)
            for (int x = c.left(); x <= c.right(); ++x) want.setPixel(x, y, colour);
        });
      }
      return want;
    };
    plot.Replot();
    QImage want = bottom_up();
    std::set<QRgb> colours;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) colours.insert(want.pixel(x, y));
    QCOMPARE(colours.size(), std::size_t{5});  // every curve shows somewhere, and the background
    QCOMPARE(plot.canvas()->Image(), want);

    plot.SetTimeAxis({45000 + 1000 / 86400.0, 45000 + 1600 / 86400.0, false, false});
    plot.Replot();
    QCOMPARE(plot.canvas()->Image(), bottom_up());
  }

  void gapsStayGapsAndLongCurvesAreSampled() {
    QCustomPlot plot;
    plot.resize(1000, 400);
    plot.xAxis->setRange(0, 1);
    auto* g = new SampledGraph(plot.xAxis, plot.yAxis);
    std::vector<TrendPoint> pts;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 100000; ++i)
      pts.push_back({45000 + i / 86400.0, i == 50000 ? nan : std::sin(i / 500.0)});
    g->points().Take(pts);
    double lo = 0, hi = 0;
    QVERIFY(g->points().ValueRange(lo, hi));  // NaN left out
    QVERIFY(lo >= -1 && hi <= 1);
    plot.xAxis->setRange(KeyOfTime(pts.front().time), KeyOfTime(pts.back().time));
    plot.replot();
    const auto sampled = g->Sampled();
    QVERIFY(sampled.size() < 10000);  // a few points a pixel column
    int gaps = 0;
    for (const auto& d : sampled) gaps += std::isnan(d.value) ? 1 : 0;
    QCOMPARE(gaps, 1);
    // A point earlier than the last one is merged in time order.
    g->points().Append(std::vector<TrendPoint>{{pts.back().time + 1, 7}, {pts.front().time - 1, -7}});
    QCOMPARE(g->points().size(), 100002);
    QCOMPARE(g->points().constBegin()->value, -7.0);
    QCOMPARE((g->points().constEnd() - 1)->value, 7.0);
    QVERIFY(g->points().ValueRange(lo, hi) && lo == -7 && hi == 7);
  }

  // The canvas drawing: one span a pixel column however many points, the stairs broken at a gap, and
  // each column's lowest and highest value read through the runs as point by point, also after a
  // point merged in the middle.
  void longCurvesAreDrawnColumnByColumn() {
    TrendPlot plot;
    plot.resize(1000, 400);
    std::vector<TrendPoint> pts;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 100000; ++i)
      pts.push_back({45000 + i / 86400.0, i == 50000 ? nan : std::sin(i / 500.0) + (i % 7) * 0.01});
    TrendGraph* g = plot.AddCurve("T", 0x0000FF);
    g->points().Take(pts);
    plot.Replot();
    QVERIFY(g->OnCanvas());
    const int width = plot.axisRect()->width();
    const double gap_x = plot.xAxis->coordToPixel(KeyOfTime(pts[50000].time));
    int spans = 0, bridges = 0;
    g->Spans([&](const QRect& r) {
      ++spans;
      bridges += r.left() < gap_x - 1 && r.right() > gap_x + 1 ? 1 : 0;
    });
    QVERIFY2(spans <= width + 10, qPrintable(QString::number(spans)));
    QCOMPARE(bridges, 0);
    QVERIFY(plot.canvas()->HeldBytes() > 0);

    g->points().Append(std::vector<TrendPoint>{{pts[70000].time + 0.5 / 86400, 5}});
    const QCPGraphData* d = g->points().Raw();
    const struct {
      qsizetype from, to;
    } ranges[] = {{0, 1}, {3, 17}, {16, 48}, {49990, 50010}, {50001, 50100}, {69990, 70050}, {5, 99990}};
    for (const auto& r : ranges) {
      double lo = 1e9, hi = -1e9, want_lo = 1e9, want_hi = -1e9;
      qsizetype want_stop = r.to;
      for (qsizetype i = r.from; i < r.to; ++i) {
        if (std::isnan(d[i].value)) {
          want_stop = i;
          break;
        }
        want_lo = std::min(want_lo, d[i].value);
        want_hi = std::max(want_hi, d[i].value);
      }
      QCOMPARE(g->points().Extremes(r.from, r.to, lo, hi), want_stop);
      QCOMPARE(lo, want_lo);
      QCOMPARE(hi, want_hi);
    }

    plot.ClearCurves();
    plot.Replot();
    QCOMPARE(plot.canvas()->HeldBytes(), std::size_t{0});
  }

  // A replot after an append reads only the newest pixel column, and what it draws is what a drawing
  // from all points draws: appends within that column, past it (the time axis moves on), a gap and
  // the value after it. The axis follows the last point about a column ahead.
  void appendsRedrawOnlyTheNewestColumn() {
    TrendPlot plot;
    plot.resize(800, 300);
    std::vector<TrendPoint> pts;
    for (int i = 0; i < 20000; ++i) pts.push_back({45000 + i / 86400.0, std::sin(i / 300.0) + (i % 5) * 0.1});
    TrendGraph* appended = plot.AddCurve("appended", 0x0000FF);
    TrendGraph* whole = plot.AddCurve("whole", 0x00FF00);
    appended->points().Take(pts);
    plot.Replot();
    const auto spans = [](const TrendGraph* g) {
      std::vector<QRect> r;
      g->Spans([&](const QRect& s) { r.push_back(s); });
      return r;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int short_reads = 0;
    for (int step = 0; step < 200; ++step) {
      const TrendPoint p{pts.back().time + 1 / 86400.0, step == 60 || step == 61 ? nan : 3 * std::cos(step * 0.3)};
      pts.push_back(p);
      appended->points().Append(std::span<const TrendPoint>(&p, 1));
      whole->points().Take(pts);
      plot.Replot();
      QVERIFY(whole->PointsReadLastTime() >= static_cast<qsizetype>(pts.size()) - 1);
      short_reads += appended->PointsReadLastTime() < 100 ? 1 : 0;
      const QCPRange keys = plot.xAxis->range();
      const double last = KeyOfTime(p.time);
      QVERIFY(keys.upper >= last);
      // A column as the axis was laid out before; the value labels may since have changed its width.
      QVERIFY((keys.upper - last) * plot.axisRect()->width() <= 1.5 * (keys.upper - keys.lower));
      QVERIFY2(spans(appended) == spans(whole), qPrintable(QString("append %1").arg(step)));
    }
    QVERIFY2(short_reads >= 180, qPrintable(QString::number(short_reads)));
  }
};

QTEST_MAIN(TrendViewTest)
#include "trend_view_test.moc"
