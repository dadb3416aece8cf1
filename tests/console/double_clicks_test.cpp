// QtTest, offscreen: the double clicks of the main window on the example and what they open: the
// model matrix tab and its cell editor and priority dialog, the property page, the watchdog, server
// and link dialogs and the OPC test window, with the role's gate.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

#include "console/grid_model.h"
#include "console/link_dialog_widget.h"
#include "console/model_cell_editor_widget.h"
#include "console/model_matrix_view.h"
#include "console/node_tree_model.h"
#include "console/opc_test_window.h"
#include "console/priority_dialog_widget.h"
#include "console/processor_watchdog_dialog_widget.h"
#include "console/property_page_widget.h"
#include "console/server_dialog_widget.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "engine/station.h"
#include "model/coded_values.h"
#include "views/processor_page.h"

using namespace velmora;
using namespace velmora::console;
using velmora::console::testing::Console;
using velmora::console::testing::DoubleClick;
using velmora::console::testing::SelectNode;
using velmora::console::testing::Settle;

namespace {

// Searches every descendant of parent, since findChildren is recursive, and returns the first
// button whose caption matches text exactly, or nullptr when none does.
QPushButton* Button(QWidget* parent, const QString& text) {
  for (QPushButton* b : parent->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

// Each slot builds its own Console, so no window state passes between cases. After each simulated
// input, Settle runs before the front page or the frame is read.
class DoubleClicksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Finds a cell whose gain is a plain number. It then checks that Escape discards a typed gain,
  // that OK writes "K=3,25" into the cell's second line, and that a zero denominator is refused
  // while the editor keeps the typed text.
  void matrixCellOpensTheEditorWhoseOkChangesTheCell() {
    Console c(true);
    SelectNode(c, kSelProcessor, 1, 1, 0);
    SnapshotPage* page = console::FrontPage(c.w());
    QCOMPARE(page->page(), views::Page::ProcRT);
    page->tabs()->setCurrentIndex(views::kModelTab);
    ModelMatrixView* matrix = c.w().findChild<console::ModelMatrixView*>();
    QCOMPARE(page->TabContent(views::kModelTab), matrix);
    const views::ModelMatrix m = c.w().frame()->matrix;  // a copy: the next frame replaces it
    QVERIFY(m.model >= 1);
    // The grid's row count equals the matrix's rows, so matrix indices serve as grid indices
    // below. Column 0 holds the row caption used in the editor's title, which is why the search
    // starts at 1.
    QCOMPARE(matrix->grid()->model()->rowCount(), m.rows);
    QCOMPARE(matrix->modelChoice()->currentText(), QString::fromStdString(m.models[0]));

    // The first cell with a gain of its own: a linear link or a transfer function with K a number.
    int row = 0, col = 0;
    // The `!row` conditions stop both loops at the first match in row-major order. For example, a
    // cell with lines {"Gain","K=2"} is chosen, but a W(s) cell whose second line is "K=F(x)" is
    // skipped.
    for (int r = 1; r <= m.inputs && !row; ++r)
      for (int k = 1; k <= m.outputs && !row; ++k) {
        const auto& lines = m.at(r, k).lines;
        if (lines.size() >= 2 && (lines[0] == "Gain" || lines[0] == "W(s)") && lines[1] != "K=F(x)") row = r, col = k;
      }
    QVERIFY(row > 0);
    // Only "Gain" and "W(s)" cells pass the search. "Gain" expects the linear kind and gainEdit;
    // "W(s)" expects the transfer kind and tfGainEdit.
    const bool linear = m.at(row, col).lines[0] == "Gain";
    DoubleClick(matrix->grid(), matrix->grid()->model()->index(row, col));
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::RelProp);
    ModelCellEditorWidget* editor = c.w().findChild<console::ModelCellEditorWidget*>();
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->Editor().kind, linear ? views::LinkKind::Linear : views::LinkKind::Transfer);
    QLineEdit* gain = linear ? editor->gainEdit() : editor->tfGainEdit();
    QVERIFY(QString::fromStdString(editor->Editor().title).startsWith("Параметры связи  " +
                                                                       QString::fromStdString(m.at(row, 0).lines[0])));

    // Escape leaves as "Назад" does: nothing applied.
    gain->setText("3,25");
    // Escape is sent to the focused gain field. The page must return to ProcRT and the cell must
    // not read "K=3,25".
    QTest::keyClick(gain, Qt::Key_Escape);
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
    QVERIFY(c.w().frame()->matrix.at(row, col).lines[1] != "K=3,25");

    DoubleClick(matrix->grid(), matrix->grid()->model()->index(row, col));
    Settle(c);
    // The same field pointer is used after reopening, and the gain is typed again before OK so the
    // result does not depend on the reopened preset.
    gain->setText("3,25");
    editor->okButton()->click();
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
    // The decimal comma is kept: typing "3,25" stores "K=3,25".
    QCOMPARE(QString::fromStdString(c.w().frame()->matrix.at(row, col).lines[1]), QStringLiteral("K=3,25"));

    // A transfer function that cannot be built: the message is shown, the editor stays with the
    // operator's input and the cell keeps what it had.
    const std::vector<std::string> before = c.w().frame()->matrix.at(row, col).lines;
    // `before`, taken just above, already holds the applied "K=3,25". Switching to the transfer
    // kind with numerator "1" and denominator "0" must be refused.
    DoubleClick(matrix->grid(), matrix->grid()->model()->index(row, col));
    Settle(c);
    editor->kindButton(views::LinkKind::Transfer)->click();
    editor->numEdit()->setText("1");
    editor->denumEdit()->setText("0");
    editor->okButton()->click();
    Settle(c);
    // A refused OK leaves the editor page in front, keeps the typed denominator and adds a prompt.
    // QVERIFY2 prints the last prompt when its prefix does not match.
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::RelProp);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->denumEdit()->text(), QStringLiteral("0"));
    QVERIFY(!c.session->prompts().Shown().isEmpty());
    QVERIFY2(c.session->prompts().Shown().last().startsWith(QStringLiteral("Передаточная функция не построена")),
             qPrintable(c.session->prompts().Shown().last()));
    // Back applies nothing: the cell's lines equal the copy taken before the refused attempt.
    editor->backButton()->click();
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
    QCOMPARE(c.w().frame()->matrix.at(row, col).lines, before);
  }

  // The keyboard: the arrow keys walk the tree and the page follows; Enter on a grid row opens what a
  // double click opens.
  void arrowKeysWalkTheTreeAndEnterOpensARow() {
    Console c(true);
    // Starting on the application node makes the two Down keys land on the processor and then the
    // variable set, in the order of `expected`.
    SelectNode(c, kSelApplication, 1, 0, 0);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ApplicationRT);
    QTreeView* tree = c.w().findChild<QTreeView*>(QStringLiteral("structureTree"));
    tree->setFocus();
    const views::Page expected[] = {views::Page::ProcRT, views::Page::VarSetRT};
    for (views::Page page : expected) {
      QTest::keyClick(tree, Qt::Key_Down);
      Settle(c);
      QCOMPARE(console::FrontPage(c.w())->page(), page);
      // Later frames keep the tree where the operator put it.
      Settle(c);
      // After a second Settle, the frame's selected node must still be the tree's current entry,
      // so a new frame does not move the selection.
      QCOMPARE(c.w().frame()->selectedNode, static_cast<NodeTreeModel*>(tree->model())->EntryOf(tree->currentIndex()));
    }
    // Up returns to the processor page, and the next Down brings the variable set page back for
    // the grid checks below.
    QTest::keyClick(tree, Qt::Key_Up);
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
    QTest::keyClick(tree, Qt::Key_Down);
    Settle(c);

    // Ctrl+C on two selected rows of a grid: their cells as tab-separated lines under the captions.
    QTableView* grid = nullptr;
    // Takes the first table with at least two rows. The loop ends when Table(g) returns null.
    for (int g = 0; console::FrontPage(c.w())->Table(g) && !grid; ++g)
      if (console::FrontPage(c.w())->Table(g)->model()->rowCount() >= 2) grid = console::FrontPage(c.w())->Table(g);
    QVERIFY(grid);
    QAbstractItemModel* rows = grid->model();
    grid->setFocus();
    grid->selectionModel()->select(QItemSelection(rows->index(0, 0), rows->index(1, rows->columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    // SkipEmptyParts drops a trailing newline, so two rows give three lines: captions, row 0, row
    // 1. Each data line has columnCount-1 tabs; for example, five columns give four tabs.
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].section('\t', 0, 0), rows->headerData(0, Qt::Horizontal).toString());
    QCOMPARE(lines[2].section('\t', 0, 0), rows->index(1, 0).data().toString());
    QCOMPARE(lines[1].count('\t'), rows->columnCount() - 1);

    QTableView* mvs = console::FrontPage(c.w())->Table(0);
    QVERIFY(mvs->model()->rowCount() >= 1);
    mvs->setFocus();
    mvs->setCurrentIndex(mvs->model()->index(0, 0));
    // Return on the first cell of Table(0) must open the property page named after that cell, just
    // as a double click does.
    QTest::keyClick(mvs, Qt::Key_Return);
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::PVPropRT);
    QCOMPARE(QString::fromStdString(c.w().findChild<console::PropertyPageWidget*>()->page().name), mvs->model()->index(0, 0).data().toString());
    // Escape leaves the property page as "Exit" does.
    QTest::keyClick(c.w().findChild<console::PropertyPageWidget*>()->exitButton(), Qt::Key_Escape);
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::VarSetRT);
  }

  void priorityCellOpensItsDialogAndOperatorOpensNothing() {
    Console c(true);
    SelectNode(c, kSelProcessor, 1, 1, 0);
    console::FrontPage(c.w())->tabs()->setCurrentIndex(views::kModelTab);
    QTableView* grid = c.w().findChild<console::ModelMatrixView*>()->grid();
    const int last = grid->model()->columnCount() - 1;
    DoubleClick(grid, grid->model()->index(1, last));
    Settle(c);
    PriorityDialogWidget* dialog = nullptr;
    // QTRY_VERIFY polls until the dialog appears, and the assignment keeps the pointer for the
    // title and field checks.
    QTRY_VERIFY((dialog = c.w().findChild<PriorityDialogWidget*>()) != nullptr);
    QCOMPARE(dialog->windowTitle(), QString::fromStdString(c.w().frame()->matrix.at(1, 0).lines[0]));
    dialog->field()->setText("7");
    Button(dialog, QStringLiteral("Изменить"))->click();
    Settle(c);
    // The change button writes the typed "7" as the priority cell's first line.
    QCOMPARE(QString::fromStdString(c.w().frame()->matrix.at(1, last).lines[0]), QStringLiteral("7"));

    c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it itself to apply the role
    // change.
    Q_EMIT c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->activated(1);
    Settle(c);
    QTRY_VERIFY(!c.w().findChild<PriorityDialogWidget*>());
    DoubleClick(grid, grid->model()->index(1, last));
    // Under this role, neither the priority cell nor cell (1,1) opens a dialog or the editor page,
    // and ProcRT stays in front.
    DoubleClick(grid, grid->model()->index(1, 1));
    Settle(c);
    QVERIFY(!c.w().findChild<PriorityDialogWidget*>());
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
  }

  // Exit and an unedited Save both return to the set page, and the unedited Save adds no log row
  // naming the variable.
  void variableRowOpensThePropertyPageAndSaveReturns() {
    Console c(true);
    SelectNode(c, kSelVarSet, 1, 1, 1);
    SnapshotPage* sets = console::FrontPage(c.w());
    QCOMPARE(sets->page(), views::Page::VarSetRT);
    QTableView* mvs = sets->Table(0);
    QVERIFY(mvs->model()->rowCount() >= 1);
    const QString name = mvs->model()->index(0, 0).data().toString();
    DoubleClick(mvs, mvs->model()->index(0, 0));
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::PVPropRT);
    PropertyPageWidget* prop = c.w().findChild<console::PropertyPageWidget*>();
    QVERIFY(prop->isVisible());
    QCOMPARE(QString::fromStdString(prop->page().name), name);
    QVERIFY(prop->panelCount() >= 3);

    prop->exitButton()->click();
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::VarSetRT);

    DoubleClick(mvs, mvs->model()->index(0, 0));
    Settle(c);
    prop->saveButton()->click();
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::VarSetRT);
    // Nothing was edited: nothing is recorded.
    bool logged = false;
    // The lambda reads the station's log inside RunAndWait. A row counts as logged when its
    // message contains the change text with the variable's name anywhere.
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      for (const TLogRow& r : st.log.Rows())
        logged = logged || r.message.find("Изменены параметры переменной " + name.toStdString()) != std::string::npos;
    });
    QVERIFY(!logged);
  }

  // Covers the processor watchdog row, the server and link rows of the links page opened from the
  // menu, and the OPC test window.
  void watchdogServerAndLinkRowsOpenTheirDialogs() {
    Console c(true);
    SelectNode(c, kSelProcessor, 1, 1, 0);
    SnapshotPage* page = console::FrontPage(c.w());
    page->tabs()->setCurrentIndex(views::kWatchdogTab);
    QTableView* wd = page->Table(views::kProcWDGrid);
    DoubleClick(wd, wd->model()->index(0, 0));
    Settle(c);
    ProcessorWatchdogDialogWidget* form4 = nullptr;
    QTRY_VERIFY((form4 = c.w().findChild<ProcessorWatchdogDialogWidget*>()) != nullptr);
    QCOMPARE(form4->windowTitle(), QStringLiteral("Сторож процессора"));
    form4->reject();
    // Waiting until no watchdog dialog remains keeps later findChild calls from picking it up.
    QTRY_VERIFY(!c.w().findChild<ProcessorWatchdogDialogWidget*>());

    c.w().menuAction(MenuAction::ViewLinks)->trigger();
    Settle(c);
    SnapshotPage* opc = console::FrontPage(c.w());
    QCOMPARE(opc->page(), views::Page::OPCview);
    // A double click on Table(0) must open the server dialog; one on Table(1) must open the link
    // dialog.
    DoubleClick(opc->Table(0), opc->Table(0)->model()->index(0, 0));
    Settle(c);
    ServerDialogWidget* form5 = nullptr;
    QTRY_VERIFY((form5 = c.w().findChild<ServerDialogWidget*>()) != nullptr);
    form5->reject();
    DoubleClick(opc->Table(1), opc->Table(1)->model()->index(0, 0));
    Settle(c);
    LinkDialogWidget* link = nullptr;
    QTRY_VERIFY((link = c.w().findChild<LinkDialogWidget*>()) != nullptr);
    link->reject();

    c.w().findChild<QPushButton*>(QStringLiteral("opcTest"))->click();
    Settle(c);
    OpcTestWindow* test = nullptr;
    QTRY_VERIFY((test = c.w().findChild<OpcTestWindow*>()) != nullptr);
    // Polls up to 20 seconds for the test run to end; afterwards its server grid must hold at
    // least one row.
    QTRY_VERIFY_WITH_TIMEOUT(!test->running(), 20000);
    QVERIFY(test->serverGrid()->rowCount() >= 1);
    test->close();
  }
};

// QTEST_MAIN provides main and runs every private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(DoubleClicksTest)
#include "double_clicks_test.moc"
