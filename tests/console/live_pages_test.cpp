// QtTest, offscreen: the pages follow the records: the property page takes every frame's values but
// keeps what the operator is editing, and says when its variable is gone; a measurement whose reads
// fail shows it on its row and in the processor page's header from the first failed read.
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

#include "console/grid_model.h"
#include "console/property_page_widget.h"
#include "console/property_panel_grid.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "engine/station.h"
#include "model/coded_values.h"
#include "views/measurement_health.h"
#include "views/varset_page.h"

using namespace velmora;
using namespace velmora::console;
using velmora::console::testing::Console;
using velmora::console::testing::DoubleClick;
using velmora::console::testing::SelectNode;
using velmora::console::testing::Settle;

namespace {

// The variable of processor 1 of application 1 named `name`.
TVar* Variable(Station& st, const std::string& name) {
  for (TVar& v : st.ctx.apps[1].proc(1).vars)
    if (v.name == name) return &v;
  return nullptr;
}

// The panel and row of the property page that hold `key`.
struct PanelRow {
  PropertyPanelGrid* grid = nullptr;
  int row = -1;
  QTableWidgetItem* value() const { return grid->item(row, 2); }
};
PanelRow Find(PropertyPageWidget* page, const QString& key) {
  for (int p = 0; p < page->panelCount(); ++p)
    for (int r = 0; r < page->panel(p)->rowCount(); ++r)
      if (page->panel(p)->item(r, 0)->text() == key) return {page->panel(p), r};
  return {};
}

// Opens the editor of the value of `row` by a click and types `text` over its preset.
QLineEdit* Type(const PanelRow& row, const QString& text) {
  row.grid->scrollToItem(row.value());
  QTest::mouseClick(row.grid->viewport(), Qt::LeftButton, {}, row.grid->visualItemRect(row.value()).center());
  auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  if (!field) return nullptr;
  field->selectAll();
  QTest::keyClicks(field, text);
  return field;
}

// Opens the property page of the first MV of the first set by a double click; returns its name.
QString OpenFirstMV(Console& c) {
  SelectNode(c, kSelVarSet, 1, 1, 1);
  QTableView* mvs = console::FrontPage(c.w())->Table(views::kMVGrid);
  if (mvs->model()->rowCount() < 1) return {};
  const QString name = mvs->model()->index(0, 0).data().toString();
  DoubleClick(mvs, mvs->model()->index(0, 0));
  Settle(c);
  return name;
}

}  // namespace

class LivePagesTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void propertyPageFollowsTheRecordsAndKeepsTheOperatorsText() {
    Console c(true);
    const std::string name = OpenFirstMV(c).toStdString();
    QVERIFY(!name.empty());
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::PVPropRT);
    PropertyPageWidget* prop = c.w().findChild<console::PropertyPageWidget*>();
    const PanelRow value = Find(prop, QStringLiteral("ProcValue"));
    const PanelRow high = Find(prop, QStringLiteral("LimitMax"));
    const PanelRow low = Find(prop, QStringLiteral("LimitMin"));
    QVERIFY(value.grid && high.grid && low.grid);

    // The operator types a new high limit and leaves the field, and starts typing a low limit.
    QLineEdit* field = Type(high, QStringLiteral("77,5"));
    QVERIFY(field);
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(high.value()->text(), QStringLiteral("77,5"));
    field = Type(low, QStringLiteral("1,25"));
    QVERIFY(field);

    // The records move on after the page opened: a new reading, and the limits set elsewhere.
    QString reading;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      TVar* v = Variable(st, name);
      v->ProcValue = 4321.125;
      v->LimitMax = 55;
      v->LimitMin = 0.5;
      reading = QString::fromStdString(GetAttrText(*v, "ProcValue"));
    });
    QCoreApplication::processEvents();
    QTRY_COMPARE(value.value()->text(), reading);
    QCOMPARE(high.value()->text(), QStringLiteral("77,5"));  // typed and left: the operator's
    QCOMPARE(field->text(), QStringLiteral("1,25"));         // still being typed: untouched
    QCOMPARE(QApplication::focusWidget(), field);
    // Another tick's frame changes none of it either.
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) { Variable(st, name)->ProcValue = 12.5; });
    QCoreApplication::processEvents();
    QTRY_COMPARE(value.value()->text(), QStringLiteral("12,5"));
    QCOMPARE(high.value()->text(), QStringLiteral("77,5"));
    QCOMPARE(field->text(), QStringLiteral("1,25"));

    // Save stores the operator's two values and nothing else.
    QTest::mouseClick(prop->saveButton(), Qt::LeftButton);
    Settle(c);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::VarSetRT);
    double max = 0, min = 0, reading_after = 0;
    int entries = 0;
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      const TVar* v = Variable(st, name);
      max = v->LimitMax;
      min = v->LimitMin;
      reading_after = v->ProcValue;
      for (const TLogRow& r : st.log.Rows())
        if (r.message == "Изменены параметры переменной " + name) ++entries;
    });
    QCOMPARE(max, 77.5);
    QCOMPARE(min, 1.25);
    QCOMPARE(reading_after, 12.5);
    QCOMPARE(entries, 1);

    // Opened again, the page starts from the records: nothing of the earlier typing is held.
    OpenFirstMV(c);
    QCOMPARE(Find(prop, QStringLiteral("LimitMax")).value()->text(), QStringLiteral("77,5"));
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) { Variable(st, name)->LimitMax = 60; });
    QCoreApplication::processEvents();
    QTRY_COMPARE(Find(prop, QStringLiteral("LimitMax")).value()->text(), QStringLiteral("60"));
  }

  void propertyPageSaysWhenItsVariableIsGone() {
    Console c(true);
    const std::string name = OpenFirstMV(c).toStdString();
    PropertyPageWidget* prop = c.w().findChild<console::PropertyPageWidget*>();
    QVERIFY(prop->saveButton()->isEnabled());
    QVERIFY(!prop->goneLine()->isVisible());
    const int panels = prop->panelCount();
    c.session->RunAndWait([&](Station& st, views::ConsoleView&) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      for (int n = 1; n <= proc.PVN(); ++n)
        if (proc.vars.valid(n) && proc.var(n).name == name) {
          RemoveVariable(st, st.ctx.apps[1], proc, n);
          break;
        }
    });
    QCoreApplication::processEvents();
    QTRY_VERIFY(prop->goneLine()->isVisible());
    QVERIFY(prop->goneLine()->text().contains(QStringLiteral("удалена")));
    QVERIFY(prop->goneLine()->text().contains(QString::fromStdString(name)));
    QVERIFY(!prop->saveButton()->isEnabled());
    QCOMPARE(prop->panelCount(), panels);  // the last values stay in sight
  }

  // The plant's server stops giving the top analyser's value half-way through a fast run.
  void failingReadsShowOnTheRowAndInTheProcessorHeader() {
    QTemporaryDir project;
    const QString example = QStringLiteral(VELMORA_SOURCE_DIR "/examples/fractionator/");
    QVERIFY(QFile::copy(example + "fractionator.flt", project.filePath("fractionator.flt")));
    QFile plant_in(example + "fractionator.plant");
    QVERIFY(plant_in.open(QIODevice::ReadOnly));
    QFile plant_out(project.filePath("fractionator.plant"));
    QVERIFY(plant_out.open(QIODevice::WriteOnly));
    plant_out.write(plant_in.readAll() + "\n*=event\nat=30\ntag=AI202.PV\naction=readfail\n");
    plant_out.close();

    QTemporaryDir work;
    EngineOptions opts;
    opts.workDir = work.path().toStdString();
    opts.project = project.filePath("fractionator.flt").toStdString();
    opts.fast = true;
    opts.activate = true;
    opts.ticks = 60;
    ConsoleSession session(opts, true);
    session.prompts().SetAutomatic(ArchiveChoice::Keep, true);
    MainWindow& w = session.window();
    w.ApproveClose();
    w.resize(1400, 900);
    w.show();
    session.Start();
    QVERIFY(session.WaitForTicks(60000));

    int failed = 0, set = 0;
    session.RunAndWait([&](Station& st, views::ConsoleView& v) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      const TVar* ai = nullptr;
      for (const TVar& x : proc.vars)
        if (x.name == "AI202") ai = &x;
      if (!ai) return;
      failed = ai->BadReadCount;
      for (int s = 1; s <= proc.VSN(); ++s)
        for (int32_t n : proc.varsets[s].CV)
          if (proc.vars.find(n) == ai && set == 0) set = s;
      const views::NodeTable table = views::BuildNodeTable(st.ctx);
      views::ClickNode(st.ctx, table, views::FindNode(table, kSelVarSet, 1, 1, set));
      views::ShowSelection(v, st.ctx);
    });
    QVERIFY2(failed > 0, "the reads of AI202 fail from the plant's 30th second");
    QVERIFY(failed < 10000);  // long before timeLimit sheds it
    QVERIFY(set > 0);
    QCoreApplication::processEvents();

    SnapshotPage* page = console::FrontPage(w);
    QCOMPARE(page->page(), views::Page::VarSetRT);
    QTableView* cvs = page->Table(views::kCVGrid);
    QModelIndex first;
    for (int r = 0; r < cvs->model()->rowCount(); ++r)
      if (cvs->model()->index(r, 0).data().toString() == QStringLiteral("AI202"))
        first = cvs->model()->index(r, 0);
    QVERIFY(first.isValid());
    QCOMPARE(first.data(GridModel::kIconRole).toInt(), static_cast<int>(views::CellIcon::ReadFailure));
    const QString hint = first.data(Qt::ToolTipRole).toString();
    QVERIFY2(hint.startsWith(QStringLiteral("Нет связи с OPC: %1 чтени").arg(failed)), qPrintable(hint));
    // The hint shows as a tooltip over the row's first cell.
    cvs->scrollTo(first);
    const QPoint at = cvs->visualRect(first).center();
    QHelpEvent help(QEvent::ToolTip, at, cvs->viewport()->mapToGlobal(at));
    QApplication::sendEvent(cvs->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);
    QToolTip::hideText();
    // Another measurement of the set reads well: no such icon.
    for (int r = 0; r < cvs->model()->rowCount(); ++r)
      if (cvs->model()->index(r, 0) != first)
        QVERIFY(cvs->model()->index(r, 0).data(GridModel::kIconRole).toInt() !=
                static_cast<int>(views::CellIcon::ReadFailure));

    // The processor page counts it in its header.
    session.RunAndWait([](Station& st, views::ConsoleView& v) {
      const views::NodeTable table = views::BuildNodeTable(st.ctx);
      views::ClickNode(st.ctx, table, views::FindNode(table, kSelProcessor, 1, 1, 0));
      views::ShowSelection(v, st.ctx);
    });
    QCoreApplication::processEvents();
    SnapshotPage* proc_page = console::FrontPage(w);
    QCOMPARE(proc_page->page(), views::Page::ProcRT);
    QString count;
    const auto& header = w.frame()->page.header;
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i].caption == views::kUnreadableCaption)
        count = proc_page->HeaderText(static_cast<int>(i))->text();
    QCOMPARE(count, QStringLiteral("1"));
  }
};

QTEST_MAIN(LivePagesTest)
#include "live_pages_test.moc"
