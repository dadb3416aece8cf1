// QtTest, offscreen: the in-grid editors over a table: which cell opens which editor, the number
// editor's key filter, Enter and Escape, and the role's gate.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <map>

#include "console/cell_editors.h"
#include "console/grid_model.h"
#include "console_fixture.h"
#include "engine/station.h"
#include "model/coded_values.h"
#include "views/grid_edits.h"
#include "views/varset_page.h"

using namespace velmora;
using velmora::console::CellEditors;
using velmora::console::GridModel;
namespace views = velmora::views;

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
    std::vector<views::EditOutcome> outcomes;
    c.session->RunAndWait([&](Station& st, views::ConsoleView& v) {
      st.ctx.apps[1].proc(1).varsets[1].ActMode = kModeActive;
      v.role = views::Role::Administrator;
      auto edit = [&](std::string column, std::string text, int entry = -1) {
        const views::GridEdit e{views::Page::VarSetRT, views::kMVGrid, 0, column, t.mv, t.set, text, entry};
        outcomes.push_back(views::ApplyGridEdit(st.ctx, e, v.role, &st.log).outcome);
      };
      edit("HL", "77,5");
      edit("Макс. шаг вверх", "2,25");
      edit("Значимость", "Да", 1);
      edit("Запрашиваемый режим", "Inactive", 1);
    });
    QCOMPARE(outcomes, std::vector<views::EditOutcome>(4, views::EditOutcome::Stored));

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
    QCOMPARE(b.reqMode, int(kModeInactive));
    QCOMPARE(b.audited.size(), std::size_t{4});
    for (const auto& [what, count] : b.audited) QVERIFY2(count == 1, what.c_str());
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
