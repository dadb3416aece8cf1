// The element pages' widgets, offscreen: one table model per grid that repaints once per refresh and
// keeps the selection and scroll position, and the pages of the example driven through the window.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "console/cell_delegate.h"
#include "console/console_session.h"
#include "console/diagnostics_chart_widget.h"
#include "console/grid_model.h"
#include "console/move_plan_widget.h"
#include "console/plot.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "history/stage_timing.h"
#include "model/coded_values.h"
#include "views/ef_page.h"
#include "views/move_plan_view.h"
#include "views/processor_page.h"
#include "views/varset_page.h"

using namespace velmora;
using namespace velmora::console;

namespace {

// A grid of `rows` rows whose every cell text carries `tag`.
views::Grid Rows(int rows, const std::string& tag, int columns = 5) {
  // Each column is named C0, C1 and so on with width 80. Cell (r, c) reads tag followed by
  // r*100+c, so with tag b, row 57, column 3 reads b5703. One string then shows both which refresh
  // wrote the cell and where the cell is.
  views::Grid g;
  for (int c = 0; c < columns; ++c) g.columns.push_back({"C" + std::to_string(c), 80});
  for (int r = 0; r < rows; ++r) {
    std::vector<views::Cell> row(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) row[static_cast<std::size_t>(c)].text = tag + std::to_string(r * 100 + c);
    g.rows.push_back(std::move(row));
  }
  return g;
}

// Starts a console session on the fractionator example in its own temporary work directory and
// waits for its ticks before the test goes on. The destructor stops the session, so each test that
// builds one gets a fresh engine.
struct Console {
  Console() {
    EngineOptions opts;
    opts.workDir = dir.path().toStdString();
    opts.project = VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt";
    opts.fast = true;
    opts.activate = true;
    // The run ends after 30 ticks; tests that need more cycles tick the station by hand inside
    // RunAndWait.
    opts.ticks = 30;
    session = std::make_unique<ConsoleSession>(opts, true);
    // The archive choice is answered with Keep by the prompts themselves, so no prompt waits on a
    // click during the offscreen run.
    session->prompts().SetAutomatic(ArchiveChoice::Keep, true);
    session->window().ApproveClose();
    session->window().resize(1400, 900);
    session->window().show();
    session->Start();
    session->WaitForTicks(60000);
    // An empty round trip to the engine thread, so the constructor returns only after the engine
    // has handled a command.
    session->RunAndWait([](Station&, views::ConsoleView&) {});
  }
  ~Console() { session->Stop(); }
  MainWindow& w() { return session->window(); }
  // Selects an element the way a click in the node tree would: on the engine thread it builds the
  // node table, finds the node for kind, app, proc and element, clicks it and shows the selection.
  // An element that is not found leaves the selection as it was.
  void Select(int kind, int app, int proc, int element) {
    session->RunAndWait([=](Station& st, views::ConsoleView& v) {
      const views::NodeTable table = views::BuildNodeTable(st.ctx);
      const int n = views::FindNode(table, kind, app, proc, element);
      if (n < 0) return;
      views::ClickNode(st.ctx, table, n);
      views::ShowSelection(v, st.ctx);
    });
  }

  // Declared before session so the directory exists when the constructor reads its path, and is
  // removed only after the session is destroyed.
  QTemporaryDir dir;
  std::unique_ptr<ConsoleSession> session;
};

}  // namespace

// Each slot builds its own model, page or Console, so no state carries from one test to the next.
class PagesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // A refresh that changes every cell of a 100-row grid is one dataChanged, no reset; the model
  // stays consistent through every shape change.
  void oneDataChangedPerRefresh() {
    GridModel model;
    // The tester rechecks the model's invariants on every signal and fails the test through QtTest
    // on any breach, including during the shape changes below.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // SetGrid returns true when it reset the model: the first grid does, and a same-shaped refresh
    // does not.
    QVERIFY(model.SetGrid(Rows(100, "a")));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(!model.SetGrid(Rows(100, "b")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].toModelIndex(), model.index(0, 0));
    // 100 rows by 5 columns, so the single dataChanged spans from (0, 0) to (99, 4).
    QCOMPARE(changed[0][1].toModelIndex(), model.index(99, 4));
    QCOMPARE(reset.count(), 0);
    // Row 57, column 3 with tag b: b followed by 57*100+3 gives b5703.
    QCOMPARE(model.index(57, 3).data().toString(), QStringLiteral("b5703"));

    // A row more or less: the row is inserted or removed at the end, the rest one dataChanged.
    QVERIFY(!model.SetGrid(Rows(101, "c")));
    // Growing from 100 to 101 rows gives one rowsInserted, plus one more dataChanged for the 100
    // kept rows, so the totals are 1 and 2.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(changed.count(), 2);
    // New row 100, column 0: c followed by 100*100+0 gives c10000.
    QCOMPARE(model.index(100, 0).data().toString(), QStringLiteral("c10000"));
    // Shrinking from 101 to 3 rows removes the tail in one rowsRemoved and updates the kept three
    // in one dataChanged.
    QVERIFY(!model.SetGrid(Rows(3, "d")));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(model.rowCount(), 3);
    // Emptying the grid is handled as a removal too; even at zero rows there is no reset.
    QVERIFY(!model.SetGrid(Rows(0, "e")));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(reset.count(), 0);
    // Other columns: a reset.
    QVERIFY(model.SetGrid(Rows(4, "f", 3)));
    QCOMPARE(reset.count(), 1);
  }

  void cellRolesCarryColoursIconAndHint() {
    GridModel model;
    views::Grid g = Rows(1, "x", 2);
    g.rows[0][0].icon = views::CellIcon::Warning;
    g.rows[0][0].hint = "Нет CV";
    g.rows[0][1].background = views::kStandbyColour;
    g.rows[0][1].foreground = views::Colour::Rgb(128, 128, 128);
    model.SetGrid(g);
    // The icon goes out under kIconRole as the enum's int value, and the hint goes out as the
    // tooltip.
    QCOMPARE(model.index(0, 0).data(GridModel::kIconRole).toInt(), static_cast<int>(views::CellIcon::Warning));
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Нет CV"));
    // A cell with no background set gives an invalid BackgroundRole, so the view keeps its default
    // fill.
    QVERIFY(!model.index(0, 0).data(Qt::BackgroundRole).isValid());
    // kStandbyColour comes out as a brush with this RGB colour.
    QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(200, 243, 252));
    QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("C1"));
  }

  // The delegate fills a coloured cell with its colour and frames it in grey.
  void delegateDrawsColouredCellsAndIcons() {
    QTableView view;
    GridModel model;
    view.setModel(&model);
    // Installs the delegate whose painting the pixel checks below read.
    UseCellDelegate(&view);
    views::Grid g = Rows(2, "", 2);
    g.columns[0].width = 150;
    for (auto& cell : g.rows[0]) cell.background = views::kActiveColour;
    g.rows[1][0].icon = views::CellIcon::Message;
    model.SetGrid(g);
    view.resize(400, 200);
    // Sets header section 0 to the grid's 150 pixels, so the cell geometry the checks read is
    // fixed.
    view.horizontalHeader()->resizeSection(0, 150);
    view.show();
    // Grabbing before the window is exposed would give an unpainted image.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(model.index(0, 1));
    // The centre of row 0, column 1 holds kActiveColour's fill.
    QCOMPARE(QColor(shot.pixel(cell.center())), QColor(200, 252, 202));
    // One pixel left of that cell lies on the grey frame line between the two cells.
    QCOMPARE(QColor(shot.pixel(cell.left() - 1, cell.center().y())), QColor(101, 100, 100));
    // The message icon sits at the right end of the first cell of row 1: blue there.
    const QRect first = view.visualRect(model.index(1, 0));
    // A point 18 pixels in from the right edge and 2 below the middle falls inside the icon. The
    // check only asks for a mainly blue pixel, and prints the colour it found if it fails.
    const QColor icon(shot.pixel(first.right() - 18, first.center().y() + 2));
    QVERIFY2(icon.blue() > 150 && icon.red() < 120, qPrintable(icon.name()));
  }

  // A refresh keeps what the operator selected and where the grid was scrolled to.
  void selectionAndScrollSurviveARefresh() {
    SnapshotPage page(views::Page::VarSetRT);
    page.resize(1200, 700);
    page.show();
    auto snapshot = [](const std::string& tag, int rows) {
      views::PageSnapshot s;
      s.page = views::Page::VarSetRT;
      s.grids.push_back(Rows(rows, tag, 12));
      s.grids[0].tab = 0;
      return s;
    };
    page.Apply(snapshot("a", 100));
    // Lets the view lay out so the scroll bars have their ranges before their values are set.
    QApplication::processEvents();
    QTableView* table = page.Table(0);
    table->selectRow(42);
    table->verticalScrollBar()->setValue(30);
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    // Read back rather than assumed, because QScrollBar clamps setValue to its range.
    const int h = table->horizontalScrollBar()->value();
    // Two refreshes, the second adding a row, must keep the one selected row 42 and both scroll
    // values. Row 42 then shows the new text c4200.
    page.Apply(snapshot("b", 100));
    page.Apply(snapshot("c", 101));
    QApplication::processEvents();
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows()[0].row(), 42);
    QCOMPARE(table->verticalScrollBar()->value(), 30);
    QCOMPARE(table->horizontalScrollBar()->value(), h);
    QCOMPARE(table->model()->index(42, 0).data().toString(), QStringLiteral("c4200"));
  }

  void processorPageTabsHeaderAndChart() {
    Console c;
    c.Select(kSelProcessor, 1, 1, 0);
    SnapshotPage* page = console::FrontPage(c.w());
    QCOMPARE(page->page(), views::Page::ProcRT);
    QVERIFY(page->tabs());
    QCOMPARE(page->tabs()->count(), 7);
    QCOMPARE(page->tabs()->tabText(views::kDiagTab), QStringLiteral("Диагностика"));
    QCOMPARE(page->tabs()->tabText(views::kTrendsTab), QStringLiteral("Тренды"));
    QVERIFY(page->TabContent(views::kTrendsTab)->objectName() == QStringLiteral("trendsTab"));
    QCOMPARE(page->HeaderText(0)->text(), QStringLiteral("Column"));
    QVERIFY(page->HeaderDropDown(3));
    QProgressBar* gauge = page->HeaderGauge(4);
    QVERIFY(gauge);
    // The gauge shows header field 4 as an int clamped to 0..100. A value above 100 shows as 100,
    // and text that does not parse counts as 0.
    QCOMPARE(gauge->value(),
             std::clamp(QString::fromStdString(c.w().frame()->page.header[4].value).toInt(), 0, 100));
    QVERIFY(page->Model(views::kSetsGrid)->rowCount() >= 1);
    // For this example the lab grid and the EF grid hold two rows between them.
    QCOMPARE(page->Table(views::kLabGrid)->model()->rowCount() + page->Table(views::kEFGrid)->model()->rowCount(), 2);

    // The chart took every point of the run and then grows by one point a part per cycle.
    DiagnosticsChartWidget* chart = c.w().findChild<console::DiagnosticsChartWidget*>();
    // Graph 0 is drawn red, 2 pixels wide, in left steps; legend box 2 labels the Execute graph.
    QCOMPARE(chart->plot()->graphCount(), 4);
    const int before = chart->pointCount(0);
    // The run's ticks have already left at least five points on graph 0.
    QVERIFY(before >= 5);
    QCOMPARE(chart->legendBox(2)->text(), QStringLiteral("Execute"));
    QCOMPARE(chart->plot()->graph(0)->pen().color(), QColor(255, 0, 0));
    QCOMPARE(chart->plot()->graph(0)->pen().width(), 2);
    QCOMPARE(chart->plot()->graph(0)->lineStyle(), QCPGraph::lsStepLeft);
    QCOMPARE(chart->plot()->yAxis->label(), QStringLiteral("Время выполнения (мс.)"));
    QCOMPARE(chart->plot()->xAxis->label(), QStringLiteral("Время просчета процессора"));
    // Clicking legend box 1 hides graph 1.
    chart->legendBox(1)->click();
    QVERIFY(!chart->plot()->graph(1)->visible());
    // A cycle's points (the run's ticks are over; a command cannot tick).
    c.session->RunAndWait([](Station& st, views::ConsoleView&) {
      // Moving the diagnostics start one second forward and writing the series again gives each
      // graph exactly one new point. The chart picks this point up without a new selection.
      TTimeDiag& diag = st.ctx.apps[1].proc(1).diag;
      diag.start += std::chrono::seconds(1);
      writeSeries(diag);
    });
    QCOMPARE(chart->pointCount(0), before + 1);
    QCOMPARE(chart->pointCount(3), before + 1);

    // The optimiser's log of the processor's last run under the chart.
    auto* log = page->TabContent(views::kDiagTab)->findChild<QPlainTextEdit*>(QStringLiteral("optimiserLog"));
    QVERIFY(log);
    // A copy of the current frame with only optLog changed, shown directly, so the log box is
    // checked without a real optimiser run.
    auto frame = std::make_shared<views::FrameSnapshot>(*c.w().frame());
    frame->optLog = "Требуется оптимизация\nНе стоит ничего менять.\n";
    c.w().ShowFrame(frame);
    QCOMPARE(log->toPlainText(), QStringLiteral("Требуется оптимизация\nНе стоит ничего менять.\n"));

    // Away and back: the chart starts again from the processor's series.
    c.Select(kSelApplication, 1, 0, 0);
    c.Select(kSelProcessor, 1, 1, 0);
    QCOMPARE(chart->pointCount(0), before + 1);
    QVERIFY(chart->legendBox(1)->isChecked());
  }

  // The control mode picked in its opened list; in ControlMode 3 the "Прогноз" tab shows
  // one chart per CV and MV of the plan: the past solid, the future dashed, the limits as lines.
  void movePlanTabFollowsControlMode() {
    Console c;
    c.Select(kSelProcessor, 1, 1, 0);
    SnapshotPage* page = console::FrontPage(c.w());
    // Found by object name; the box must be visible and enabled on the processor page.
    auto* list = c.w().findChild<QComboBox*>(QStringLiteral("controlModeBox"));
    QVERIFY(list && list->isVisible() && list->isEnabled());
    QCOMPARE(list->currentText(), QStringLiteral("1: поиск оптимума"));
    page->tabs()->setCurrentIndex(views::kPlanTab);
    auto* plan = qobject_cast<MovePlanWidget*>(page->TabContent(views::kPlanTab));
    QVERIFY(plan && plan->isVisible());
    // Outside mode 3 the plan tab shows only a status text and no charts.
    QVERIFY(plan->status()->text().contains(QStringLiteral("только в режиме управления")));
    QCOMPARE(plan->chartCount(), 0);

    // Selects mode 3 through the opened list, as the operator would.
    console::testing::Choose(list, 3);
    // The run's ticks are over: a command ticks on until the plan has been made.
    std::size_t cvs = 0, mvs = 0;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      // Six ticks let the engine build the plan after the mode change; cvs and mvs are read in the
      // same command, so they match that plan.
      for (int t = 0; t < 6; ++t) st.Tick();
      const TProcessor& proc = st.ctx.apps[1].proc(1);
      cvs = proc.plan.cvs.size();
      mvs = proc.plan.mvs.size();
    });
    QCoreApplication::processEvents();
    QCOMPARE(list->currentText(), QStringLiteral("3: динамический план"));
    QVERIFY(cvs > 0 && mvs > 0);
    QVERIFY2(plan->status()->text().startsWith(QStringLiteral("План построен")),
             qPrintable(plan->status()->text()));
    // One chart per CV and per MV of the plan.
    QCOMPARE(plan->chartCount(), static_cast<int>(cvs + mvs));
    QCustomPlot* first = plan->chart(0);
    QVERIFY(first->graph(0)->dataCount() >= 1);
    // Graph 0 is the past and graph 1 the future; the future needs at least two points to draw a
    // dashed line.
    QVERIFY(first->graph(1)->dataCount() > 1);
    QCOMPARE(first->graph(0)->pen().style(), Qt::SolidLine);
    QCOMPARE(first->graph(1)->pen().style(), Qt::DashLine);
    // The future starts where the past ends (now, at 0).
    QCOMPARE(first->graph(1)->data()->constBegin()->key, 0.0);
    QCOMPARE(first->graph(0)->data()->constEnd()[-1].key, 0.0);
    // The change is audited with the old and the new mode.
    std::string last;
    // Scans the whole log; last keeps the latest message that mentions ControlMode.
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      for (const TLogRow& row : st.log.Rows())
        if (row.message.find("ControlMode") != std::string::npos) last = row.message;
    });
    // The audit text gives the old and the new mode as (1)-->(3).
    QVERIFY2(last.find("(1)-->(3)") != std::string::npos, last.c_str());
  }

  void variableSetGroupFollowsTheTabInFront() {
    Console c;
    c.Select(kSelVarSet, 1, 1, 1);
    SnapshotPage* page = console::FrontPage(c.w());
    QCOMPARE(page->page(), views::Page::VarSetRT);
    QComboBox* group = c.w().findChild<QComboBox*>(QStringLiteral("paramGroup"));
    QCOMPARE(group->currentText(), QStringLiteral("Управление"));
    // Tab 1 is put in front, then group 1 is chosen. setCurrentIndex does not emit activated, so
    // the signal is emitted by hand, as a user's pick would emit it.
    page->tabs()->setCurrentIndex(1);
    group->setCurrentIndex(1);
    Q_EMIT group->activated(1);
    // An empty command waits until the engine has handled the group change.
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    // The group is kept per tab: tab 1 now holds 1, and tab 0 still holds 0.
    QCOMPARE(c.w().frame()->view.paramGroup[1], 1);
    QCOMPARE(c.w().frame()->view.paramGroup[0], 0);
    QCOMPARE(page->Model(views::kDVGrid)->columnCount(), 5);
    // The MV grid keeps the columns of group 0.
    QCOMPARE(page->Model(views::kMVGrid)->grid().columns, views::VarSetColumns(views::kMVGrid, 0));
    // Switching tabs puts each tab's own group back into the box.
    page->tabs()->setCurrentIndex(0);
    QCOMPARE(group->currentText(), QStringLiteral("Управление"));
    page->tabs()->setCurrentIndex(1);
    QCOMPARE(group->currentText(), QStringLiteral("Тюнинг"));
  }

  void labHistoryAndOpcView() {
    Console c;
    int lab = 0;
    // Finds the last EF, counting from 1, whose output variable is a Lab variable; lab stays 0 if
    // there is none.
    c.session->RunAndWait([&lab](Station& st, views::ConsoleView&) {
      const TProcessor& p = st.ctx.apps[1].proc(1);
      for (int n = 1; n <= p.EFN(); ++n)
        if (const TVar* out = p.vars.find(p.efs[n].outputID); out && out->io == kKindLab) lab = n;
    });
    QVERIFY(lab > 0);
    c.Select(kSelEF, 1, 1, lab);
    SnapshotPage* page = console::FrontPage(c.w());
    QCOMPARE(page->page(), views::Page::EstSheet);
    // An EF with a Lab output shows both the history tab and the lab grid.
    QVERIFY(page->tabs()->isTabVisible(views::kEFHistoryTab));
    QVERIFY(page->Table(views::kEFLabGrid)->isVisibleTo(page));
    QCOMPARE(c.w().findChild<QComboBox*>(QStringLiteral("labPeriod"))->currentText(), QStringLiteral("Сутки"));
    // Period index 4 is chosen and then sent with the Show button; after the engine round trip the
    // frame holds period 4 and a non-zero rows value.
    c.w().findChild<QComboBox*>(QStringLiteral("labPeriod"))->setCurrentIndex(4);
    c.w().findChild<QPushButton*>(QStringLiteral("labShow"))->click();
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QCOMPARE(c.w().frame()->view.labHistory.period, 4);
    QVERIFY(c.w().frame()->view.labHistory.rows);

    // A function without a Lab output: no lab box, no history tab.
    for (int n = 1; n <= 2; ++n)
      if (n != lab) c.Select(kSelEF, 1, 1, n);
    // After selecting EFs 1 and 2, skipping the lab one, the history tab and the lab grid are
    // hidden again.
    QVERIFY(!page->tabs()->isTabVisible(views::kEFHistoryTab));
    QVERIFY(!page->Table(views::kEFLabGrid)->isVisibleTo(page));

    c.Select(kSelProcessor, 1, 1, 0);
    // The links view is opened through the menu action, which is enabled with the processor
    // selected.
    QAction* links = c.w().menuAction(MenuAction::ViewLinks);
    QVERIFY(links->isEnabled());
    links->trigger();
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    page = console::FrontPage(c.w());
    QCOMPARE(page->page(), views::Page::OPCview);
    // For this example the OPC view holds 15 rows in grid 1 and one row in grid 0.
    QCOMPARE(page->Model(1)->rowCount(), 15);
    QCOMPARE(page->Model(0)->rowCount(), 1);
  }
};

// Creates a QApplication, because these tests show widgets, then runs every private slot.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
