// QtTest, offscreen: the in-grid editors over a table: which cell opens which editor, the number
// editor's key filter, Enter and Escape, and the role's gate.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <map>

#include "console/cell_editors.h"
#include "console/choice_box.h"
#include "console/grid_model.h"
#include "console/main_window.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "engine/station.h"
#include "model/coded_values.h"
#include "views/grid_edits.h"
#include "views/varset_page.h"

using namespace velmora;
using velmora::console::CellEditors;
using velmora::console::GridModel;
using velmora::console::SnapshotPage;
namespace views = velmora::views;

namespace {

// What a careless hand does to a closed list: the wheel both ways, the arrow, page and end keys, and
// letters that start an entry.
void Nudge(QComboBox* box) {
  box->setFocus();
  const QPointF at = QRectF(box->rect()).center();
  for (int dy : {120, -120, -120, 120, 240}) {
    QWheelEvent wheel(at, box->mapToGlobal(at), {}, QPoint(0, dy), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &wheel);
  }
  for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home})
    QTest::keyClick(box, key);
  QTest::keyClicks(box, QStringLiteral("ISA"));
}

// The requested modes and function settings of the example's first application, and how many audit
// entries there are: what a list may change.
std::string Requests(Station& st) {
  const TApp& app = st.ctx.apps[1];
  const TProcessor& proc = app.proc(1);
  std::string s =
      std::to_string(app.ReqMode) + std::to_string(proc.ReqMode) + std::to_string(proc.ControlMode);
  for (const TVarSet& set : proc.varsets) s += std::to_string(set.ReqMode);
  for (const TEF& ef : proc.efs)
    s += std::to_string(ef.ReqMode) + std::to_string(ef.OptimizationDirect) + (ef.DirectionInUse ? "1" : "0");
  return s + "/" + std::to_string(st.log.Rows().size());
}

}  // namespace

class EditsTest : public QObject {
  Q_OBJECT

 private:
  // One row: "Имя" (no editor), "Запрашиваемый режим" (a list), "HL" and "Мин. шаг" (numbers).
  static views::Grid OneRow() {
    views::Grid grid;
    grid.columns = {{"Имя", 150}, {"Запрашиваемый режим", 150}, {"HL", 80}, {"Мин. шаг", 80}};
    std::vector<views::Cell> row(4);
    row[0].text = "TI101";
    row[1].text = "Inactive";
    row[1].editor = views::EditorKind::ModeList;
    row[1].items = {"Active", "Inactive"};
    row[2].text = "100";
    row[2].editor = views::EditorKind::Number;
    row[2].number = 100.0;
    row[3].text = "0,5";
    row[3].editor = views::EditorKind::Number;
    grid.rows.push_back(row);
    return grid;
  }

  struct Fixture {
    QTableView table;
    GridModel model;
    CellEditors* editors = nullptr;
    bool moveLimitsAllowed = true;

    Fixture() {
      model.SetGrid(OneRow());
      table.setModel(&model);
      for (int c = 0; c < 4; ++c)
        table.setColumnWidth(c, model.grid().columns[static_cast<std::size_t>(c)].width);
      table.resize(700, 200);
      table.show();
      editors = new CellEditors(&table, &model, [this](const QString& column) {
        return column != "Мин. шаг" || moveLimitsAllowed;
      });
    }
    void Select(int column) { table.setCurrentIndex(model.index(0, column)); }
  };

 private Q_SLOTS:
  void listOpensWithTheCurrentValueAndReportsThePick() {
    Fixture f;
    QSignalSpy picked(f.editors, &CellEditors::listPicked);
    f.Select(1);
    QVERIFY(f.editors->list()->isVisible());
    QCOMPARE(f.editors->list()->currentText(), QStringLiteral("Inactive"));
    f.editors->list()->setCurrentIndex(0);
    Q_EMIT f.editors->list()->activated(0);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(2).toString(), QStringLiteral("Active"));
    QCOMPARE(picked.at(0).at(1).toString(), QStringLiteral("Запрашиваемый режим"));
    QVERIFY(!f.editors->IsOpen());
  }

  // The in-grid list opens closed over its cell: only a choice in its opened list is reported.
  void closedCellListReportsNothing() {
    Fixture f;
    QSignalSpy picked(f.editors, &CellEditors::listPicked);
    f.Select(1);
    QVERIFY(qobject_cast<console::ChoiceBox*>(f.editors->list()));
    Nudge(f.editors->list());
    QCOMPARE(picked.count(), 0);
    QCOMPARE(f.editors->list()->currentText(), QStringLiteral("Inactive"));
    console::testing::Choose(f.editors->list(), 0);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(2).toString(), QStringLiteral("Active"));
  }

  // The preset is the stored value whole, however long; Enter on it as it came reports nothing, and
  // a change typed over it is reported as typed.
  void numberEditorPresetIsExactAndUntouchedEnterIsNoEdit() {
    struct Case {
      double stored;
      const char* shown;   // the grid's own text
      const char* preset;  // what the editor opens with
    };
    const Case cases[] = {{1234.5678, "1234,568", "1234,5678"},
                          {-0.000123456, "-0,0001235", "-0,000123456"},
                          {60, "60", "60"},
                          {12345.6, "12345,600", "1,23456E04"}};
    for (const Case& k : cases) {
      Fixture f;
      views::Grid grid = OneRow();
      grid.rows[0][2].text = k.shown;
      grid.rows[0][2].number = k.stored;
      f.model.SetGrid(grid);
      QSignalSpy entered(f.editors, &CellEditors::numberEntered);
      f.Select(2);
      QLineEdit* e = f.editors->number();
      QCOMPARE(e->text(), QString::fromUtf8(k.preset));
      QTest::keyClick(e, Qt::Key_Return);
      QCOMPARE(entered.count(), 0);

      f.Select(0);
      f.Select(2);
      e->end(false);
      QTest::keyClick(e, Qt::Key_Backspace);
      QTest::keyClick(e, Qt::Key_Return);
      QCOMPARE(entered.count(), 1);
      QString cut = QString::fromUtf8(k.preset);
      cut.chop(1);
      QCOMPARE(entered.at(0).at(2).toString(), cut);
    }
  }

  void numberEditorFiltersKeys() {
    Fixture f;
    QSignalSpy entered(f.editors, &CellEditors::numberEntered);
    f.Select(2);
    QLineEdit* e = f.editors->number();
    QVERIFY(e->isVisible());
    QCOMPARE(e->text(), QStringLiteral("100"));
    QTest::keyClicks(e, QStringLiteral("12a,5"));  // the preset is selected: typing replaces it
    QCOMPARE(e->text(), QStringLiteral("12,5"));
    QTest::keyClicks(e, QStringLiteral("-789"));
    QCOMPARE(e->text(), QStringLiteral("12,5-7"));  // six characters at most
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Return);
    QCOMPARE(entered.count(), 1);
    QCOMPARE(entered.at(0).at(1).toString(), QStringLiteral("HL"));
    QCOMPARE(entered.at(0).at(2).toString(), QStringLiteral("12,5-"));
    QVERIFY(!e->isVisible());
  }

  void escapeClosesWithoutAChange() {
    Fixture f;
    QSignalSpy entered(f.editors, &CellEditors::numberEntered);
    f.Select(2);
    QTest::keyClicks(f.editors->number(), QStringLiteral("7"));
    QTest::keyClick(f.editors->number(), Qt::Key_Escape);
    QVERIFY(!f.editors->IsOpen());
    QCOMPARE(entered.count(), 0);
  }

  void noEditorWhereTheCellHasNoneOrTheRoleForbids() {
    Fixture f;
    f.moveLimitsAllowed = false;
    f.Select(0);
    QVERIFY(!f.editors->IsOpen());
    f.Select(3);
    QVERIFY(!f.editors->IsOpen());
    f.moveLimitsAllowed = true;
    f.Select(2);
    f.Select(3);
    QVERIFY(f.editors->number()->isVisible());
  }

  // Load, edit through the grid commands, save as, close, load the saved file: every edit came
  // back and the audit log holds each change once.
  void editsSurviveSaveAsCloseAndLoad() {
    console::testing::Console c(true);
    struct Target {
      std::uint64_t set = 0;
      std::string mv;
    } t;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      t.set = proc.varsets[1].id.value();
      t.mv = proc.var(proc.varsets[1].MV.at(0)).name;
    });
    QVERIFY(t.set != 0);
    // The number editor is closed while the set is Inactive (the example starts so): the set is
    // brought into service in the same command as the edits.
    std::vector<Status> outcomes;
    c.session->RunAndWait([&](Station& st, views::ConsoleView& v) {
      st.ctx.apps[1].proc(1).varsets[1].ActMode = kModeActive;
      v.role = views::Role::Administrator;
      auto edit = [&](std::string column, std::string text, int entry = -1) {
        const views::GridEdit e{views::Page::VarSetRT, views::kMVGrid, 0, column, t.mv, t.set, text, entry};
        outcomes.push_back(views::ApplyGridEdit(st.ctx, e, v.role, &st.log).status);
      };
      edit("HL", "77,5");
      edit("Макс. шаг вверх", "2,25");
      edit("Значимость", "Да", 1);
      edit("Запрашиваемый режим", "Active", 0);
    });
    QCOMPARE(outcomes, std::vector<Status>(4, Status::Done));

    const std::filesystem::path copy = std::filesystem::path(c.dir.path().toStdString()) / "copy";
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      st.SaveAs(1, copy);
      st.Close(1);
    });
    struct Back {
      double hl = 0, up = 0;
      bool essential = false;
      int reqMode = -1;
      std::map<std::string, int> audited;
    } b;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      QCOMPARE(st.ctx.AppN(), 0);
      st.Load(copy.string() + ".flt");
      TProcessor& proc = st.ctx.apps[1].proc(1);
      const TVarSet& set = proc.varsets[1];
      const int n = set.MV.at(0);
      b.hl = proc.var(n).ControlMax;
      b.up = proc.var(n).MaxMoveUp;
      b.reqMode = proc.var(n).ReqMode;
      for (int m = 0; m < set.VarN(); ++m)
        if (set.VarID[static_cast<std::size_t>(m)] == n)
          b.essential = set.Essential[static_cast<std::size_t>(m)];
      for (const TLogRow& row : st.log.Rows())
        if (row.type == "PVAttributeChange") ++b.audited[row.message.substr(0, row.message.find(':'))];
    });
    QCOMPARE(b.hl, 77.5);
    QCOMPARE(b.up, 2.25);
    QVERIFY(b.essential);
    QCOMPARE(b.reqMode, int(kModeInactive));  // a load starts every variable Inactive
    QCOMPARE(b.audited.size(), std::size_t{4});
    for (const auto& [what, count] : b.audited) QVERIFY2(count == 1, what.c_str());
  }

  // Over every kind of closed list of the pages (each header drop-down, the grid's mode and
  // essential lists, the role selector) the wheel and the keys request nothing; a click in the opened
  // list requests once. Every list of the window is a ChoiceBox.
  void closedListsRequestNothing() {
    console::testing::Console c(true);
    std::string before;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) { before = Requests(st); });
    struct Where {
      int kind, proc, element;
      views::Page page;
    };
    const Where pages[] = {{kSelApplication, 0, 0, views::Page::ApplicationRT},
                           {kSelProcessor, 1, 0, views::Page::ProcRT},
                           {kSelVarSet, 1, 1, views::Page::VarSetRT},
                           {kSelEF, 1, 1, views::Page::EstSheet}};
    int lists = 0;
    for (const Where& w : pages) {
      console::testing::SelectNode(c, w.kind, 1, w.proc, w.element);
      SnapshotPage* page = console::FindPage(c.w(), w.page);
      QVERIFY(page);
      QVERIFY2(console::FrontPage(c.w()) == page, qPrintable(QString::number(int(w.page))));
      for (int n = 0; n < 8; ++n)
        if (QComboBox* box = page->HeaderDropDown(n); box && box->isEnabled()) {
          const QString shown = box->currentText();
          Nudge(box);
          QCOMPARE(box->currentText(), shown);
          ++lists;
        }
      for (int g = 0; page->Editors(g) != nullptr; ++g) {
        QAbstractItemModel* model = page->Model(g);
        for (int col = 0; model->rowCount() > 0 && col < model->columnCount(); ++col) {
          const QString caption = model->headerData(col, Qt::Horizontal).toString();
          if (caption != QStringLiteral("Запрашиваемый режим") && caption != QStringLiteral("Значимость")) continue;
          QTableView* table = page->Table(g);
          const QModelIndex cell = model->index(0, col);
          table->scrollTo(cell);
          QApplication::processEvents();
          QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
          if (!page->Editors(g)->list()->isVisible()) continue;
          Nudge(page->Editors(g)->list());
          ++lists;
        }
      }
    }
    console::testing::SelectNode(c, kSelProcessor, 1, 1, 0);
    auto* control_mode = c.w().findChild<QComboBox*>(QStringLiteral("controlModeBox"));
    QVERIFY(control_mode && control_mode->isEnabled());
    Nudge(control_mode);
    Nudge(c.w().findChild<QComboBox*>(QStringLiteral("roleSelector")));
    QCOMPARE(c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->currentText(), QStringLiteral("Administrator"));
    QVERIFY2(lists >= 8, std::to_string(lists).c_str());
    std::string after;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) { after = Requests(st); });
    QCOMPARE(after, before);
    QCOMPARE(c.w().frame()->view.role, views::Role::Administrator);

    for (QWidget* w : QApplication::allWidgets())
      if (auto* box = qobject_cast<QComboBox*>(w))
        QVERIFY2(qobject_cast<console::ChoiceBox*>(box), qPrintable(box->objectName()));

    // The application's list, chosen in the opened list: one request, one audit entry.
    console::testing::SelectNode(c, kSelApplication, 1, 0, 0);
    QComboBox* app_mode = nullptr;
    for (int n = 0; n < 8 && !app_mode; ++n)
      app_mode = console::FindPage(c.w(), views::Page::ApplicationRT)->HeaderDropDown(n);
    QVERIFY(app_mode && app_mode->isEnabled());
    console::testing::Choose(app_mode, app_mode->findText(QStringLiteral("Standby")));
    struct After {
      int reqMode = -1;
      std::size_t rows = 0;
    } a;
    std::size_t rows_before = 0;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      a.reqMode = st.ctx.apps[1].ReqMode;
      a.rows = st.log.Rows().size();
    });
    rows_before = std::stoul(before.substr(before.find('/') + 1));
    QCOMPARE(a.reqMode, int(kModeStandby));
    QCOMPARE(a.rows, rows_before + 1);
  }

  void aCellPartlyOutOfViewOpensNothing() {
    Fixture f;
    f.table.resize(60, 200);  // narrower than the HL column: scrolling cannot show it whole
    QApplication::processEvents();
    f.Select(2);
    QVERIFY(!f.editors->IsOpen());
  }
};

QTEST_MAIN(EditsTest)
#include "edits_test.moc"
