// Wiring of the table import window, run offscreen: reading off the UI thread with a stop that
// stops, the naming dialog's answer, and the closing that creates variables on the engine thread.
#include "console/table_import_window.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "console/column_naming_dialog_widget.h"
#include "console/console_session.h"
#include "console/table_load_window.h"

using namespace velmora;
using namespace velmora::console;

namespace {

// Both paths are fixed at build time from the source directory; the table fixture loads as five
// rows.
const QString kExample = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/fractionator.flt");
const QString kTable = QStringLiteral(VELMORA_SOURCE_DIR "/tests/import/fixtures/merged.xls");

// Runs `act` on the next modal window of type T once the event loop turns.
template <class T, class Act>
void OnNextModal(Act act) {
  // A zero-delay timer fires once the modal's own event loop is running, so the callback finds the
  // dialog as the active modal widget. If a window of another type is in front, act is not run.
  QTimer::singleShot(0, [act] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) act(w);
  });
}

}  // namespace

class XlsWindowTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void stopEndsTheReadingAndKeepsTheWindowAsItWas() {
    QTemporaryDir dir;
    // 400,000 lines make the read last long enough for the stop to arrive while it is still
    // running.
    const std::string big = (dir.path() + "/big.txt").toStdString();
    {
      std::ofstream out(big);
      const std::string line = "1,25 2,5 3,75 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
      for (int i = 0; i < 400000; ++i) out << line;
    }
    TProcessor proc;
    TableImportWindow window(OpenImport(proc), {});
    window.show();
    bool stop_clicked = false;
    // Queued before ChooseFile, because the check after ChooseFile expects the stop to have been
    // clicked by the time it returns.
    OnNextModal<TableLoadWindow>([&](TableLoadWindow* w) {
      QCOMPARE(w->windowTitle(), QStringLiteral("Загрузка файла"));
      QTest::mouseClick(w->stopButton(), Qt::LeftButton);
      stop_clicked = true;
    });
    window.ChooseFile(QString::fromStdString(big));
    QVERIFY(stop_clicked);
    // After the stop the state is as it was before the choice: not loaded, no rows and no file
    // name.
    QVERIFY(!window.state().loaded);
    QCOMPARE(window.state().table.rows, 0);
    QVERIFY(window.state().settings.fileName.empty());
  }

  void closingCreatesTheNamedVariablesOnTheEngineThread() {
    QTemporaryDir work;
    EngineOptions opts;
    opts.workDir = work.path().toStdString();
    opts.project = kExample.toStdString();
    ConsoleSession session(opts, true);
    session.prompts().SetAutomatic(ArchiveChoice::Keep, true);
    session.window().ApproveClose();
    session.window().show();
    session.Start();
    int before = 0;
    // before is the processor's PV count, read on the engine thread.
    session.RunAndWait(
        [&](Station& st, views::ConsoleView&) { before = st.ctx.apps[1].processors[1].PVN(); });

    TableImportWindow* window = nullptr;
    // The window is handed over in a callback, so QTRY_VERIFY keeps the event loop turning until
    // it arrives.
    session.window().OpenTableImport(1, 1, [&](TableImportWindow* w) { window = w; });
    QTRY_VERIFY(window != nullptr);
    QCOMPARE(window->windowTitle(), QStringLiteral("Таблица значений переменных"));
    // The grid's model stays consistent through the load and the marks.
    QAbstractItemModelTester tester(window->findChild<QTableView*>()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    window->ChooseFile(kTable);
    QCOMPARE(window->state().table.rows, 5);
    // With the MV mark pressed, clicking cell (0, 2) opens the naming dialog; the queued handler
    // types FIC-500 into it and adds it.
    window->PressMarkButton(kMarkMV);
    OnNextModal<ColumnNamingDialogWidget>([](ColumnNamingDialogWidget* d) {
      d->combo()->setEditText(QStringLiteral("FIC-500"));
      QTest::mouseClick(d->addButton(), Qt::LeftButton);
    });
    window->ClickCell(0, 2);
    QCOMPARE(window->state().settings.bindings.size(), std::size_t{1});
    // An id of -1 means the binding names a variable that does not exist yet.
    QCOMPARE(window->state().settings.bindings[0].id, -1);
    // Closing creates the variable on the engine thread, and the RunAndWait below reads the result
    // there.
    window->close();

    std::string name, role;
    int after = 0, bound = 0;
    session.RunAndWait([&](Station& st, views::ConsoleView&) {
      const TProcessor& p = st.ctx.apps[1].processors[1];
      after = p.PVN();
      name = p.var(after).name;
      role = p.var(after).role == kMV ? "MV" : "?";
      // bound is the ID of the single XLS column binding, or 0 when there is not exactly one.
      bound = p.XLSvarColN() == 1 ? p.XLSID[0] : 0;
    });
    QCOMPARE(after, before + 1);
    QCOMPARE(name, std::string("FIC-500"));
    QCOMPARE(role, std::string("MV"));
    // The new variable is the last PV, and the binding points at it.
    QCOMPARE(bound, after);
    session.Stop();
  }
};

QTEST_MAIN(XlsWindowTest)
#include "table_import_window_test.moc"
