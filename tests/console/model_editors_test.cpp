// The model cell editor, the matrix view, the property page and the OPC test window driven
// through their widgets against a console running the example, offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "console/console_session.h"
#include "console/model_cell_editor_widget.h"
#include "console/model_matrix_view.h"
#include "console/opc_test_window.h"
#include "console/property_page_widget.h"
#include "console/property_panel_grid.h"
#include "control/model_cell.h"
#include "engine/station.h"
#include "model/processor_vars.h"
#include "views/dialog_commands.h"

using namespace velmora;
using namespace velmora::console;

namespace {

// Drives the model cell editor, the matrix view, the property page and the OPC test window through
// their widgets against a console session running the example project, offscreen. Each test builds
// a RunningExample, reads the processor's state only inside ex.Run, which runs a command on the
// engine and waits for it, and hands the result to a widget. It then acts on the widget as a
// person would. The widget's signal handler sends the widget's result back through ex.Run, and a
// later Run checks what the station holds.
const QString kExample = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt");

// The example after a short fast run: every element in service, the ticks stopped so that the test
// decides when the next one runs.
struct RunningExample {
  // Fast ticks with activation bring every element into service. ok stays false if WaitForTicks
  // does not succeed within its 60000 limit, so each test checks it before anything else.
  RunningExample() {
    EngineOptions opts;
    opts.workDir = dir.path().toStdString();
    opts.project = kExample.toStdString();
    opts.fast = true;
    opts.ticks = 20;
    opts.activate = true;
    opts.role = views::Role::Administrator;
    session = std::make_unique<ConsoleSession>(opts, true);
    // Prompts are answered automatically with the archive choice Keep, so starting the session
    // needs no dialog answered by hand.
    session->prompts().SetAutomatic(ArchiveChoice::Keep, true);
    session->window().ApproveClose();
    session->Start();
    ok = session->WaitForTicks(60000);
  }
  // Stop runs in the destructor body, before any member goes. session is declared after dir, so it
  // is destroyed first and its work directory outlives it.
  ~RunningExample() { session->Stop(); }
  void Run(EngineWorker::Command command) { session->RunAndWait(std::move(command)); }

  QTemporaryDir dir;
  std::unique_ptr<ConsoleSession> session;
  bool ok = false;
};

// The "Column" processor of the first application.
TProcessor* Column(Station& st) {
  // Applications are indexed from 1, so with no application there is nothing to search. Without a
  // processor named "Column" the result is nullptr.
  if (st.ctx.AppN() < 1) return nullptr;
  for (TProcessor& p : st.ctx.apps[1].processors)
    if (p.name == "Column") return &p;
  return nullptr;
}

}  // namespace

class ModelEditorsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Raises cell (1,1) of model 1 from K=-0,06 to K=-0,6 through the editor. The change must mark
  // the application for init, the next ticks must clear that mark, and the output's steady-state
  // value must move.
  void changingAGainReconfiguresTheModelAndMovesThePrediction() {
    RunningExample ex;
    QVERIFY(ex.ok);
    views::CellEditor opened;
    views::ModelMatrix matrix;
    double ss_before = 0, mv_ss = 0;
    ex.Run([&](Station& st, views::ConsoleView&) {
      TProcessor* proc = Column(st);
      if (!proc) return;
      matrix = views::BuildModelMatrix(*proc, 1);
      opened = views::OpenCellEditor(*proc, 1, 1, 1);
      const TTuning& m = proc->models[1];
      ss_before = proc->var(ColVar(m, 1)).SSvalue;
      mv_ss = proc->var(RowVar(m, 1)).SSvalue;
    });
    QVERIFY(opened.processor != 0);
    // The prediction moves by the gain change times the MV's plan, about -0.54 × mv_ss. A zero
    // plan would leave it unchanged and make the final check meaningless, so the plan must be
    // nonzero.
    QVERIFY(std::fabs(mv_ss) > 1e-6);

    // The matrix view shows the cell and opens the editor on a double click.
    ModelMatrixView view;
    view.resize(900, 600);
    view.ShowMatrix(matrix);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.modelChoice()->currentText(), QString::fromStdString(matrix.models.at(0)));
    QCOMPARE(view.modelChoice()->count(), 1);
    QSignalSpy clicks(&view, &ModelMatrixView::cellDoubleClicked);
    QTableView* grid = view.grid();
    const QModelIndex cell = grid->model()->index(1, 1);
    // The single click selects the cell before the double click. The spy must then hold exactly
    // one signal, and its first argument must be 1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    QCOMPARE(views::MatrixDoubleClick(matrix, 1, 1, views::Role::Administrator).target,
             views::MatrixTarget::CellEditor);
    // Numbers are shown with a decimal comma, as in the editor fields below.
    QVERIFY(cell.data().toString().contains(QStringLiteral("K=-0,06")));

    ModelCellEditorWidget editor;
    editor.resize(900, 500);
    editor.ShowEditor(opened);
    editor.show();
    QVERIFY(editor.kindButton(views::LinkKind::Transfer)->isChecked());
    QCOMPARE(editor.tfGainEdit()->text(), QStringLiteral("-0,06"));
    editor.tfGainEdit()->clear();
    QTest::keyClicks(editor.tfGainEdit(), QStringLiteral("-0,6"));
    Outcome outcome;
    // The handler is connected before the click. Sender and receiver share a thread, so it runs
    // inside mouseClick and outcome is set by the time the next line checks it.
    QObject::connect(&editor, &ModelCellEditorWidget::okRequested, &editor, [&] {
      const views::CellEditor state = editor.Editor();
      ex.Run([&, state](Station& st, views::ConsoleView&) {
        outcome = views::ApplyCellEditorOn(st, state, views::Role::Administrator);
      });
    });
    QTest::mouseClick(editor.okButton(), Qt::LeftButton);
    QVERIFY2(outcome.ok(), outcome.text.c_str());

    bool init_needed = false, init_after = true;
    double gain = 0, ss_after = 0;
    QString text;
    ex.Run([&](Station& st, views::ConsoleView&) {
      TProcessor& proc = *Column(st);
      init_needed = st.ctx.apps[1].NeedsInit;
      // init_needed is read before these five ticks and init_after after them. The ticks must
      // perform the init that the reconfiguration requested.
      for (int i = 0; i < 5; ++i) st.Tick();
      TTuning& m = proc.models[1];
      init_after = st.ctx.apps[1].NeedsInit;
      ProcessorVars vars(proc);
      gain = CellGain(m.cells.at(1, 1), vars);
      ss_after = proc.var(ColVar(m, 1)).SSvalue;
      const auto lines = views::BuildModelMatrix(proc, 1).at(1, 1).lines;
      // The cell's second display line holds the gain text. It is left empty when the cell has
      // fewer lines.
      text = QString::fromStdString(lines.size() > 1 ? lines[1] : "");
    });
    QVERIFY(init_needed);
    QVERIFY(!init_after);
    QCOMPARE(gain, -0.6);
    QCOMPARE(text, QStringLiteral("K=-0,6"));
    // The steady-state prediction of the output follows the new gain: (-0,6 + 0,06) * the MV's plan.
    QVERIFY2(std::fabs(ss_after - ss_before) > 1e-6,
             qPrintable(QStringLiteral("%1 -> %2").arg(ss_before).arg(ss_after)));
  }

  // Types 77,5 into the LimitMax row of the tuning panel for AI201, then saves the page and reads
  // the variable back on the engine.
  void propertyPageSavesAnEditedCell() {
    RunningExample ex;
    QVERIFY(ex.ok);
    views::PropertyPage page;
    std::uint64_t proc_id = 0;
    ex.Run([&](Station& st, views::ConsoleView&) {
      TProcessor& proc = *Column(st);
      proc_id = proc.id.value();
      const int n = VarNumberByName(proc, "AI201");
      page = views::BuildPropertyPage(nullptr, proc.var(n), views::Role::Administrator);
    });
    PropertyPageWidget widget;
    widget.resize(1200, 800);
    widget.ShowPage(page);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Rows are found by the name in column 0, and the value is edited in column 2.
    PropertyPanelGrid* tuning = widget.panel(2);
    int row = -1;
    for (int r = 0; r < tuning->rowCount(); ++r)
      if (tuning->item(r, 0)->text() == QStringLiteral("LimitMax")) row = r;
    QVERIFY(row >= 0);
    // The click opens a line editor over the cell, and that editor takes the focus.
    QTest::mouseClick(tuning->viewport(), Qt::LeftButton, {}, tuning->visualItemRect(tuning->item(row, 2)).center());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(field);
    QCOMPARE(field->text(), tuning->item(row, 2)->text());  // preset to the cell's text
    field->setText(QStringLiteral("77,5"));
    QTest::keyClick(field, Qt::Key_Tab);  // leaving the editor writes it back into the cell
    QCOMPARE(tuning->item(row, 2)->text(), QStringLiteral("77,5"));
    Outcome out;
    double limit = 0;
    // The edits are taken from the widget when Save is pressed. The stored limit is read in the
    // same engine command that applies them.
    QObject::connect(&widget, &PropertyPageWidget::saveRequested, &widget, [&] {
      const views::PropertyEdits edits = widget.Edits();
      ex.Run([&, edits](Station& st, views::ConsoleView&) {
        out = views::SavePropertyPageOn(st, proc_id, page, edits, views::Role::Administrator);
        TProcessor& proc = *Column(st);
        limit = proc.var(VarNumberByName(proc, "AI201")).LimitMax;
      });
    });
    QTest::mouseClick(widget.saveButton(), Qt::LeftButton);
    QVERIFY2(out.ok(), out.text.c_str());
    QCOMPARE(limit, 77.5);
  }

  // The test window connects its own clients while the cycle keeps running. The processor's
  // OpcBuilt flag must end as it began, which shows the processor's own connection was not used.
  void opcTestConnectsItsOwnClientsWhileTheCycleRuns() {
    RunningExample ex;
    QVERIFY(ex.ok);
    views::OpcTestPlan plan;
    bool connected_before = false;
    ex.Run([&](Station& st, views::ConsoleView&) {
      TProcessor& proc = *Column(st);
      plan = views::PlanOpcTest(st.ctx.apps[1], proc);
      connected_before = proc.OpcBuilt;
    });
    // An extra server that cannot be reached makes the grid's last row the NotOk case. With it the
    // grid has three rows.
    plan.servers.push_back({"nowhere", "Нет", {"x"}, {0}});
    OpcTestWindow window;
    QSignalSpy done(&window, &OpcTestWindow::finished);
    window.StartTest(plan);
    QVERIFY(done.wait(20000));
    QTableWidget* servers = window.serverGrid();
    QCOMPARE(servers->rowCount(), 3);
    QCOMPARE(servers->item(1, 1)->text(), QStringLiteral("Ok"));
    QCOMPARE(servers->item(2, 1)->text(), QStringLiteral("NotOk"));
    QTableWidget* links = window.linkGrid();
    QVERIFY(links->rowCount() > 1);
    QVERIFY(links->item(1, 1)->text().startsWith(QStringLiteral("Ok")));
    bool connected_after = false;
    ex.Run([&](Station& st, views::ConsoleView&) { connected_after = Column(st)->OpcBuilt; });
    QCOMPARE(connected_after, connected_before);
  }
};

// The generated main creates the QApplication and runs the private slots in the order they are
// declared.
QTEST_MAIN(ModelEditorsTest)
#include "model_editors_test.moc"
