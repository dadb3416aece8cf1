// QtTest, offscreen, on the running example: the operator's paths through the real widgets, a CV's
// HL typed into the number editor over its cell and taken up by the next ticks, the move limits
// closed to an Operator, the laboratory value entry of the economic-function page and the processor
// page's button for the table import window.
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QtTest>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/cell_editors.h"
#include "console/element_pages.h"
#include "console/grid_model.h"
#include "console/snapshot_page.h"
#include "console/table_import_window.h"
#include "console_fixture.h"
#include "engine/station.h"
#include "history/archive_takeover.h"
#include "model/coded_values.h"
#include "model/date_text.h"
#include "model/number_text.h"
#include "views/ef_page.h"
#include "views/varset_page.h"

using namespace velmora;
using velmora::console::CellEditors;
using velmora::console::MenuAction;
using velmora::console::SnapshotPage;
using velmora::console::testing::Console;
namespace views = velmora::views;

namespace {

// Ticks every 50 ms with every element brought into service.
constexpr int kFastTicks = 50;

bool Engine(Console& c, const std::function<bool(Station&)>& question) {
  bool answer = false;
  c.session->RunAndWait([&](Station& st, views::ConsoleView&) { answer = question(st); });
  return answer;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ';');) cells.push_back(cell);
  return cells;
}

// The data rows of an archive and the cell of `column` in its newest row.
struct ArchiveTail {
  int rows = 0;
  std::string cell;
};

ArchiveTail ReadTail(const std::filesystem::path& file, const std::string& column) {
  std::ifstream in(file, std::ios::binary);
  std::string header, line, last;
  std::getline(in, header);
  ArchiveTail tail;
  while (std::getline(in, line))
    if (!line.empty() && line != "\r") {
      last = line;
      ++tail.rows;
    }
  const std::vector<std::string> names = Cells(header);
  const std::vector<std::string> cells = Cells(last);
  for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i)
    if (names[i] == column) tail.cell = cells[i];
  return tail;
}

// Clicks the tree node (kind, app, proc, element) as a person does.
void ClickNode(Console& c, int kind, int app, int proc, int element) {
  const int n = views::FindNode(c.w().frame()->nodes, kind, app, proc, element);
  QVERIFY(n >= 0);
  console::testing::ClickEntry(c, n);
}

// The cell of grid `grid` on row `name` under the column headed `column`; invalid when absent.
QModelIndex CellOf(SnapshotPage& page, int grid, const QString& name, const QString& column) {
  QAbstractItemModel* model = page.Model(grid);
  if (!model) return {};
  int col = -1;
  for (int k = 0; k < model->columnCount(); ++k)
    if (model->headerData(k, Qt::Horizontal).toString() == column) col = k;
  for (int r = 0; col >= 0 && r < model->rowCount(); ++r)
    if (model->index(r, 0).data().toString() == name) return model->index(r, col);
  return {};
}

// Clicks the cell as a person does; whether an editor opened over it.
bool ClickCell(SnapshotPage& page, int grid, const QModelIndex& cell) {
  QTableView* table = page.Table(grid);
  table->scrollTo(cell);
  QApplication::processEvents();
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
  return page.Editors(grid)->IsOpen();
}

// Picks the next entry of a drop-down in its opened list, as a person does.
void PickNext(QComboBox* box) { console::testing::Choose(box, box->currentIndex() + 1); }

}  // namespace

class OperatorPathTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Open the example, bring it into service, type a CV's HL into the number editor over its cell:
  // the audit log holds the change once, the record has it and the next cycle's archive row carries
  // it. Then switch to Operator: the move-limit columns open no editor, an editor open at the switch
  // closes without storing, and HL still opens.
  void hlThroughTheNumberEditorReachesTheNextCycle() {
    Console c(true, console::testing::kExample, kFastTicks, true);
    struct Cv {
      std::string name, column;
      std::filesystem::path archive;
    } cv;
    // The set in service with a CV whose limits are in use (LIM): the example's CVs optimise
    // otherwise, so its last one (PDI203, HL 40) is switched to LIM here.
    QTRY_VERIFY_WITH_TIMEOUT(
        Engine(c,
               [&](Station& st) {
                 TProcessor& proc = st.ctx.apps[1].proc(1);
                 const TVarSet& set = proc.varsets[1];
                 if (set.ActMode != kModeActive || set.CV.empty()) return false;
                 TVar& v = proc.var(set.CV.back());
                 if (v.ActMode != kModeActive) return false;
                 v.OptimizationDirect = kOptLim;
                 cv = {v.name, proc.archive.procName + ".PV" + std::to_string(v.Order) + ".ControlMax",
                       proc.archive.archName};
                 return ReadTail(cv.archive, cv.column).rows > 0;
               }),
        30000);

    ClickNode(c, kSelVarSet, 1, 1, 1);
    SnapshotPage* page = console::FindPage(c.w(), views::Page::VarSetRT);
    QCOMPARE(console::FrontPage(c.w()), page);
    QCOMPARE(page->tabs()->currentIndex(), 0);
    const QString name = QString::fromStdString(cv.name);
    const QModelIndex hl = CellOf(*page, views::kCVGrid, name, QStringLiteral("HL"));
    QVERIFY(hl.isValid());
    QVERIFY(ClickCell(*page, views::kCVGrid, hl));
    QLineEdit* editor = page->Editors(views::kCVGrid)->number();
    QVERIFY(editor->isVisible());
    QVERIFY(page->Table(views::kCVGrid)->visualRect(hl).contains(editor->geometry()));
    QVERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("37,5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->isVisible());
    QVERIFY(page->Table(views::kCVGrid)->hasFocus());

    // The edit runs before the next tick; the rows written after it carry the new limit.
    int rows_at_edit = 0;
    int audited = 0;
    double stored = 0;
    QVERIFY(Engine(c, [&](Station& st) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      stored = proc.var(proc.varsets[1].CV.back()).ControlMax;
      rows_at_edit = ReadTail(cv.archive, cv.column).rows;
      for (const TLogRow& row : st.log.Rows())
        if (row.type == "PVAttributeChange" && row.message.find("\"HL\"") != std::string::npos &&
            row.message.find("-->(37,5)") != std::string::npos)
          ++audited;
      return true;
    }));
    QCOMPARE(stored, 37.5);
    QCOMPARE(audited, 1);
    // The message strip lists the same line.
    QAbstractItemModel* strip = c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->model();
    int listed = 0;
    for (int r = 0; r < strip->rowCount(); ++r)
      if (strip->index(r, 1).data().toString() == QStringLiteral("PVAttributeChange") &&
          strip->index(r, 4).data().toString().contains(QStringLiteral("\"HL\": (40)-->(37,5)")))
        ++listed;
    QCOMPARE(listed, 1);
    ArchiveTail after;
    QTRY_VERIFY_WITH_TIMEOUT(Engine(c,
                                    [&](Station&) {
                                      after = ReadTail(cv.archive, cv.column);
                                      return after.rows > rows_at_edit;
                                    }),
                             20000);
    QCOMPARE(after.cell, std::string("37,5"));
    QTRY_VERIFY(page->Model(views::kCVGrid)
                    ->index(hl.row(), hl.column())
                    .data()
                    .toString()
                    .startsWith(QStringLiteral("37,5")));

    // The tuning group of tab "Управление": the MV grid shows the move limits, open to the
    // Administrator.
    PickNext(c.w().findChild<QComboBox*>(QStringLiteral("paramGroup")));
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QString mv;
    QVERIFY(Engine(c, [&](Station& st) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      mv = QString::fromStdString(proc.var(proc.varsets[1].MV.at(0)).name);
      return true;
    }));
    const QModelIndex up = CellOf(*page, views::kMVGrid, mv, QStringLiteral("Макс. шаг вверх"));
    QVERIFY(up.isValid());
    QVERIFY(ClickCell(*page, views::kMVGrid, up));
    QLineEdit* mv_editor = page->Editors(views::kMVGrid)->number();
    QTest::keyClicks(mv_editor, QStringLiteral("9"));

    // The role switched while the editor is open: it closes and nothing is stored.
    PickNext(c.w().findChild<QComboBox*>(QStringLiteral("roleSelector")));
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QCOMPARE(c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->currentText(), QStringLiteral("Operator"));
    QCOMPARE(c.w().frame()->view.role, views::Role::Operator);
    QVERIFY(!mv_editor->isVisible());
    for (const char* column : {"Макс. шаг вверх", "Макс. шаг вниз", "Мин. шаг"}) {
      const QModelIndex cell = CellOf(*page, views::kMVGrid, mv, QString::fromUtf8(column));
      QVERIFY2(cell.isValid(), column);
      QVERIFY2(!ClickCell(*page, views::kMVGrid, cell), column);
    }
    QVERIFY(Engine(c, [&](Station& st) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      return proc.var(proc.varsets[1].MV.at(0)).MaxMoveUp != 9.0;
    }));

    // Back to the group "Управление": HL stays open to the Operator.
    console::testing::Choose(c.w().findChild<QComboBox*>(QStringLiteral("paramGroup")), c.w().findChild<QComboBox*>(QStringLiteral("paramGroup"))->currentIndex() - 1);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    const QModelIndex hl_again = CellOf(*page, views::kCVGrid, name, QStringLiteral("HL"));
    QVERIFY(hl_again.isValid());
    QVERIFY(ClickCell(*page, views::kCVGrid, hl_again));
    QTest::keyClick(page->Editors(views::kCVGrid)->number(), Qt::Key_Escape);
  }

  // The box of a Lab output shows the entry under its grid, preset to now and "0"; a function of
  // another output has none. "Передать показания" passes the three texts: the sample is taken, the
  // bias moved by its difference to the archive, and the page shows it.
  void labValueEntryPassesTheFields() {
    Console c(true, console::testing::kExample, kFastTicks, true);
    int lab = 0, other = 0;
    double innovation = 0;
    QTRY_VERIFY_WITH_TIMEOUT(Engine(c,
                                    [&](Station& st) {
                                      TProcessor& proc = st.ctx.apps[1].proc(1);
                                      for (int n = 1; n <= proc.EFN(); ++n) {
                                        const TVar* out = proc.vars.find(proc.efs[n].outputID);
                                        (out && out->io == kKindLab ? lab : other) = n;
                                      }
                                      if (lab == 0 || ReadTail(proc.archive.archName, "").rows < 2)
                                        return false;
                                      TVar& out = proc.var(proc.efs[lab].outputID);
                                      out.LabHiLimit = 1000;
                                      out.LabLoLimit = -1000;
                                      out.maxInnovationSize = 100;
                                      innovation = out.innovation;
                                      return true;
                                    }),
                             30000);
    QVERIFY(other != 0);
    const console::LabEntryControls entry = console::testing::LabEntryOf(c.w());
    ClickNode(c, kSelEF, 1, 1, other);
    QVERIFY(!entry.box->isVisible());

    ClickNode(c, kSelEF, 1, 1, lab);
    SnapshotPage* page = console::FindPage(c.w(), views::Page::EstSheet);
    QCOMPARE(console::FrontPage(c.w()), page);
    QVERIFY(entry.box->isVisible());
    QCOMPARE(entry.send->text(), QStringLiteral("Передать показания"));
    QCOMPARE(entry.send->toolTip(), QStringLiteral("Подтвердить изменения"));
    QCOMPARE(entry.date->date(), QDate::currentDate());
    QCOMPARE(entry.date->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(entry.time->displayFormat(), QStringLiteral("H:mm:ss"));
    QCOMPARE(entry.value->text(), QStringLiteral("0"));
    QVERIFY(entry.box->geometry().top() >= page->Table(views::kEFLabGrid)->geometry().bottom());

    // A moment the archive holds for good (no more rows are stamped with a past second) and the
    // output's value there.
    std::string date, time;
    double archived = 0;
    QTRY_VERIFY_WITH_TIMEOUT(Engine(c,
                                    [&](Station& st) {
                                      TProcessor& proc = st.ctx.apps[1].proc(1);
                                      const TEF& ef = proc.efs[lab];
                                      const TimePoint at = st.clock.now() - std::chrono::seconds(1);
                                      date = FormatDate(at);
                                      time = FormatTime(at);
                                      const std::string cell = getArchiveParam(
                                          proc.archive, date, time,
                                          "PV" + std::to_string(ef.OutputOrder) + ".ProcValue");
                                      archived = TextToReal(cell);
                                      return cell != "NaN";
                                    }),
                             10000);
    // The page keeps what the operator types while the ticks refresh it.
    entry.date->setDate(QDate::fromString(QString::fromStdString(date), QStringLiteral("dd.MM.yyyy")));
    entry.time->setTime(QTime::fromString(QString::fromStdString(time), QStringLiteral("H:mm:ss")));
    entry.value->selectAll();
    QTest::keyClicks(entry.value, QString::fromStdString(RealToText(archived + 1.5)));
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QCOMPARE(entry.value->text(), QString::fromStdString(RealToText(archived + 1.5)));
    QTest::mouseClick(entry.send, Qt::LeftButton);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});

    // The sample's moment and value are the output's last accepted sample (its LabTime is the plant
    // link's, which the next read writes again) and its bias moved by the difference.
    const double typed = TextToReal(RealToText(archived + 1.5));
    std::string sample_time;
    double last_value = 0, moved = 0;
    QVERIFY(Engine(c, [&](Station& st) {
      const TVar& out = st.ctx.apps[1].proc(1).var(st.ctx.apps[1].proc(1).efs[lab].outputID);
      sample_time = out.LabUpdateTime;
      last_value = out.LabLastValue;
      moved = out.innovation - innovation;
      return true;
    }));
    QCOMPARE(sample_time, date + " " + time);
    QCOMPARE(last_value, typed);
    QVERIFY2(std::abs(moved - (typed - archived)) < 1e-6, std::to_string(moved).c_str());
    QCOMPARE(TextToReal(page->Model(views::kEFLabGrid)->index(0, 3).data().toString().toStdString()), typed);

    // An emptied value field passes nothing: the sample stays.
    entry.value->clear();
    QTest::mouseClick(entry.send, Qt::LeftButton);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QVERIFY(Engine(c, [&](Station& st) {
      const TVar& out = st.ctx.apps[1].proc(1).var(st.ctx.apps[1].proc(1).efs[lab].outputID);
      return out.LabUpdateTime == sample_time && out.LabLastValue == typed &&
             std::abs(out.innovation - innovation - moved) < 1e-9;
    }));
  }

  // The processor page's button opens the import window of the processor in front, as the tree
  // menu's entry does, and is enabled as that entry is.
  void processorPageOpensTheTableImportWindow() {
    Console c(true);
    QPushButton* button = c.w().findChild<QPushButton*>(QStringLiteral("tableImportButton"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Таблица значений переменных"));
    ClickNode(c, kSelProcessor, 1, 1, 0);
    QCOMPARE(console::FrontPage(c.w()), console::FindPage(c.w(), views::Page::ProcRT));
    QVERIFY(button->isVisible());
    QAction* entry = c.w().menuAction(MenuAction::TableImport);
    QCOMPARE(button->isEnabled(), entry->isEnabled());
    entry->setEnabled(false);
    QVERIFY(!button->isEnabled());
    entry->setEnabled(true);
    QVERIFY(button->isEnabled());

    auto open_window = []() -> console::TableImportWindow* {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<console::TableImportWindow*>(w); t && t->isVisible()) return t;
      return nullptr;
    };
    QVERIFY(!open_window());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(open_window() != nullptr);
    console::TableImportWindow* window = open_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Таблица значений переменных"));
    window->close();
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});

    // It creates variables: an Operator is refused, by the button and by the menu entry, and told why.
    Console op(false);
    ClickNode(op, kSelProcessor, 1, 1, 0);
    const QString refusal = QString::fromUtf8(views::kTableImportRefused.data(),
                                              static_cast<qsizetype>(views::kTableImportRefused.size()));
    QTest::mouseClick(op.w().findChild<QPushButton*>(QStringLiteral("tableImportButton")), Qt::LeftButton);
    op.w().menuAction(MenuAction::TableImport)->trigger();
    op.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QApplication::processEvents();
    QVERIFY(!open_window());
    QCOMPARE(op.session->prompts().Shown().count(refusal), 2);
  }
};

QTEST_MAIN(OperatorPathTest)
#include "operator_path_test.moc"
