// Wiring of the main window to the engine thread, run offscreen: tree clicks, roles, the message
// strip, and a window that keeps answering while a server stalls the engine.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/console_session.h"
#include "console/node_tree_model.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "model/coded_values.h"
#include "views/frame_texts.h"

using namespace velmora;
using namespace velmora::console;
using namespace velmora::console::testing;

// QTEST_MAIN runs each private slot in turn. Each slot builds its own Console in a fresh temporary
// folder, so no state carries over from one test to the next.
class ConsoleTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void treeClickShowsThePageOfTheNode() {
    Console c(true);
    const auto& nodes = c.w().frame()->nodes;
    QVERIFY(nodes.size() >= 2);
    // Before any click, the front page is the start page.
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::FirstSheet);

    // Tree entry 0 is the application and entry 1 its first processor, as in the example project.
    ClickEntry(c, 1);  // the first processor
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ProcRT);
    QCOMPARE(c.w().frame()->selectedNode, 1);
    // The label follows the selected processor from the next tick on.
    QTRY_VERIFY_WITH_TIMEOUT(c.w().findChild<QLabel*>(QStringLiteral("countdown"))->isVisibleTo(&c.w()), 3000);
    QVERIFY(c.w().findChild<QLabel*>(QStringLiteral("countdown"))->text().startsWith(QStringLiteral("До обмена данными осталось ")));

    ClickEntry(c, 0);  // the application
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ApplicationRT);
    QVERIFY(console::FrontPage(c.w())->Table(0)->model()->rowCount() >= 1);

    // A double click on the status bar brings the start page back while the application stays selected.
    QTest::mouseDClick(c.w().findChild<QLabel*>(QStringLiteral("statusText")), Qt::LeftButton);
    // The double click posts a command to the engine thread; RunAndWait returns only after it has
    // run and its frame is shown.
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::FirstSheet);
    QCOMPARE(c.w().frame()->selectedNode, 0);
  }

  // Every item model of the window stays consistent while the station runs in service and the
  // operator walks the tree: a tester on each view's model checks each change it signals.
  void everyModelOfTheWindowStaysConsistent() {
    // A 50 ms interval with activation brings elements into service and refreshes the pages often
    // during the walk.
    Console c(true, kExample, 50, true);
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QSet<QString> kinds;
    QSet<QAbstractItemModel*> seen;
    // Adds a tester for each view model not yet seen. Pages create their views when first shown,
    // so this runs again after every click.
    auto watch = [&] {
      for (QAbstractItemView* view : c.w().findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = view->model();
        if (model == nullptr || seen.contains(model)) continue;
        seen.insert(model);
        kinds.insert(QString::fromLatin1(model->metaObject()->className()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::QtTest));
      }
    };
    watch();
    auto* tree = static_cast<NodeTreeModel*>(c.w().findChild<QTreeView*>(QStringLiteral("structureTree"))->model());
    // Walks the tree entries from 0 until IndexOfEntry gives an invalid index, visiting each node
    // once.
    for (int n = 0; tree->IndexOfEntry(n).isValid(); ++n) {
      ClickEntry(c, n);
      QTest::qWait(300);  // a few ticks on the page in front
      watch();
    }
    // Each of the five model classes must have been met during the walk; a page kind that never
    // appeared fails here with its class name.
    for (const char* kind : {"velmora::console::NodeTreeModel", "velmora::console::GridModel",
                             "velmora::console::EventListModel", "velmora::console::MessageListModel",
                             "velmora::console::ModelMatrixModel"})
      QVERIFY2(kinds.contains(QString::fromLatin1(kind)), kind);
  }

  void roleSwitchEnablesAndDisablesAndIsAudited() {
    Console c(true);
    QComboBox* roles = c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"));
    QVERIFY(roles->isEnabled());
    QCOMPARE(roles->currentText(), QStringLiteral("Administrator"));
    QAction* load = c.w().menuAction(MenuAction::LoadApplication);
    QAction* save = c.w().menuAction(MenuAction::SaveApplication);
    QVERIFY(load->isEnabled());

    // setCurrentIndex does not emit activated, so the test emits it by hand, as a user's choice in
    // the list would.
    roles->setCurrentIndex(1);
    Q_EMIT roles->activated(1);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QVERIFY(!load->isEnabled());
    QVERIFY(!c.w().menuAction(MenuAction::CloseApplication)->isEnabled());
    QVERIFY(save->isEnabled());  // an Operator may still save
    QAbstractItemModel* strip = c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->model();
    // The newest strip row is row 0; column 1 holds the event kind and column 4 the comment.
    QCOMPARE(strip->index(0, 1).data().toString(), QStringLiteral("UserChange"));
    QVERIFY(strip->index(0, 4).data().toString().contains(QStringLiteral("(Администратор)-->(Оператор)")));
    QCOMPARE(c.w().frame()->view.role, views::Role::Operator);

    // Switching back to index 0 (Administrator) must enable loading again.
    roles->setCurrentIndex(0);
    Q_EMIT roles->activated(0);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});
    QVERIFY(load->isEnabled());
  }

  // Each menu entry keeps its caption, and the tree's popup its order.
  void menuEntriesCarryTheirCaptions() {
    Console c(true);
    const std::pair<MenuAction, const char*> entries[] = {
        {MenuAction::About, "О программе"},
        {MenuAction::SaveApplication, "Сохранить приложение"},
        {MenuAction::SaveApplicationAs, "Сохранить приложение как"},
        {MenuAction::LoadApplication, "Загрузить приложение"},
        {MenuAction::CloseApplication, "Закрыть приложение"},
        {MenuAction::ViewLinks, "Просмотреть связи"},
        {MenuAction::ExportArchive, "Сохранить файл архива"},
        {MenuAction::LoadArchive, "Загрузить файл архива"},
        {MenuAction::ClearArchive, "Очистить архив"},
        {MenuAction::TableImport, "Таблица значений переменных"},
        {MenuAction::RefreshOpc, "Обновить OPC"},
    };
    // Each action must exist and carry exactly its caption.
    for (const auto& [id, caption] : entries) {
      QAction* a = c.w().menuAction(id);
      QVERIFY2(a != nullptr, caption);
      QCOMPARE(a->text(), QString::fromUtf8(caption));
    }
    // The tree's popup menu is found as the first object associated with the save action.
    auto* menu =
        qobject_cast<QMenu*>(c.w().menuAction(MenuAction::SaveApplication)->associatedObjects().value(0));
    QVERIFY(menu != nullptr);
    QStringList popup;
    // Separators become "-", so the joined string also checks where they stand.
    for (const QAction* a : menu->actions()) popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(popup.join(QLatin1Char('|')),
             QStringLiteral("Сохранить приложение|Сохранить приложение как|Загрузить приложение|"
                            "Закрыть приложение|-|Просмотреть связи|-|Сохранить файл архива|"
                            "Загрузить файл архива|Очистить архив|-|Таблица значений переменных"));
  }

  void anOperatorCannotRaiseTheRole() {
    // Console(false) starts without administrator rights; the selector is then locked at Operator.
    Console c(false);
    QVERIFY(!c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->isEnabled());
    QCOMPARE(c.w().findChild<QComboBox*>(QStringLiteral("roleSelector"))->currentText(), QStringLiteral("Operator"));
    QVERIFY(!c.w().menuAction(MenuAction::LoadApplication)->isEnabled());
  }

  void messageStripFillsNewestFirst() {
    Console c(true);
    // The strip starts folded; one click on the toggle shows it at a height of 120.
    QVERIFY(!c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->isVisibleTo(&c.w()));  // folded at start
    QTest::mouseClick(c.w().findChild<QToolButton*>(QStringLiteral("stripToggle")), Qt::LeftButton);
    QVERIFY(c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->isVisibleTo(&c.w()));
    QCOMPARE(c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->height(), 120);

    QAbstractItemModel* strip = c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->model();
    const int before = strip->rowCount();
    QVERIFY(before >= 2);  // AppLoad and ProcLoad of the example
    // Each message is logged in its own RunAndWait, so "первое" is surely logged first and must
    // end up one row below "второе".
    c.session->RunAndWait([](Station& st, views::ConsoleView&) { st.log.LogSystemMessage(255, "первое"); });
    c.session->RunAndWait([](Station& st, views::ConsoleView&) { st.log.LogSystemMessage(255, "второе"); });
    QCOMPARE(strip->rowCount(), before + 2);
    QCOMPARE(strip->index(0, 4).data().toString(), QStringLiteral("второе"));
    QCOMPARE(strip->index(1, 4).data().toString(), QStringLiteral("первое"));
    QCOMPARE(strip->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
    QCOMPARE(strip->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Комментарий"));
  }

  void aFailingCommandIsReportedAndTheWindowGoesOn() {
    Console c(true);
    // The command throws on the engine thread. Its text must appear in the newest strip row, and
    // the next click must still change the page.
    c.session->RunAndWait([](Station&, views::ConsoleView&) { throw std::runtime_error("сбой команды"); });
    QAbstractItemModel* strip = c.w().findChild<QTableView*>(QStringLiteral("auditEvents"))->model();
    QVERIFY(strip->index(0, 4).data().toString().contains(QStringLiteral("сбой команды")));
    ClickEntry(c, 0);
    QCOMPARE(console::FrontPage(c.w())->page(), views::Page::ApplicationRT);
  }

  void aMissingProjectLeavesAnEmptyStationWithAMessage() {
    // An unreadable project leaves no application loaded. The prompt arrives later, hence
    // QTRY_VERIFY, and must name the file.
    Console c(true, QStringLiteral("/nonexistent/none.flt"));
    QCOMPARE(c.w().frame()->applicationCount, 0);
    QTRY_VERIFY(!c.session->prompts().Shown().isEmpty());
    QVERIFY(c.session->prompts().Shown().last().contains(QStringLiteral("none.flt")));
  }

  void closingWhileAnApplicationIsActiveAsksFirstThenStopsCleanly() {
    auto c = std::make_unique<Console>(true, kExample, 100);
    // ApproveClose(false) takes back the approval the fixture gave, so close() has to ask first.
    c->w().ApproveClose(false);
    c->session->RunAndWait([](Station& st, views::ConsoleView&) {
      // Making the application and its processors Active in both actual and requested mode is what
      // makes the window ask on close.
      st.ctx.apps[1].ActMode = st.ctx.apps[1].ReqMode = kModeActive;
      for (TProcessor& p : st.ctx.apps[1].processors) p.ActMode = p.ReqMode = kModeActive;
    });
    QVERIFY(c->w().frame()->anyApplicationActive);
    QTest::qWait(500);  // a few cycles write their archive rows

    // The question is modal: answer it from inside its own event loop.
    QString asked;
    // The single-shot timer fires inside the modal box's own event loop that close() starts. It
    // records the box's text and clicks the given button.
    auto answer = [&asked](QMessageBox::StandardButton button) {
      QTimer::singleShot(0, [&asked, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          asked = box->text();
          box->button(button)->click();
        }
      });
    };
    // Answering No refuses the close: close() returns false and the window stays visible.
    answer(QMessageBox::No);
    QVERIFY(!c->w().close());
    QVERIFY(asked.contains(QStringLiteral("Active")));
    QVERIFY(c->w().isVisible());

    asked.clear();
    answer(QMessageBox::Yes);
    QVERIFY(c->w().close());
    QVERIFY(!asked.isEmpty());
    // The session is stopped before the files are read, so the engine thread has finished writing
    // to them.
    c->session->Stop();

    // Nothing half-written: the audit log and every archive end with a whole line.
    const QDir work(c->dir.path());
    QStringList files{work.filePath(QStringLiteral("applog.log"))};
    const QDir data(work.filePath(QStringLiteral("data/fractionator")));
    for (const QString& arc : data.entryList({QStringLiteral("*.arc")}, QDir::Files))
      files << data.filePath(arc);
    // At least the audit log and two archive files must be found.
    QVERIFY(files.size() >= 3);
    for (const QString& path : files) {
      QFile f(path);
      QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
      const QByteArray bytes = f.readAll();
      // Every file, the log and each archive, must end with CRLF, the end of a whole line.
      QVERIFY2(bytes.endsWith("\r\n"), qPrintable(path));
    }
  }

  // A server that accepts the connection and never answers stalls the engine thread for its
  // timeout; the window's event loop must keep answering meanwhile.
  void aSilentServerDoesNotFreezeTheWindow() {
    // The zeroed address has port 0, so bind picks a free loopback port; getsockname then reads
    // which port it was.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    QVERIFY(::listen(listener, 8) == 0);  // the kernel completes connections nobody accepts
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);

    QTemporaryDir dir;
    QFile in(QStringLiteral(VELMORA_SOURCE_DIR "/examples/opcua/heater.flt"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    // The copy of the heater example points its server address at the silent listener instead of
    // port 4841.
    text.replace("127.0.0.1:4841", QByteArray("127.0.0.1:") + QByteArray::number(port));
    const QString project = dir.filePath(QStringLiteral("silent.flt"));
    QFile out(project);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();

    Console c(true, project, 100);
    // The copied project must load with its one application before OPC is refreshed.
    QVERIFY(c.w().frame()->applicationCount == 1);
    // "Обновить OPC" on the engine thread: it waits for the silent server.
    c.session->worker().Post([](Station& st, views::ConsoleView&) { st.RefreshOpc(1, 1); });

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    // Every 10 ms the probe records the longest gap between two of its ticks. A blocked UI thread
    // would show up as one long gap during the 4 s wait.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const qint64 now = clock.elapsed();
      worst = std::max(worst, now - last);
      last = now;
    });
    probe.start(10);
    // qWait keeps the event loop running, so the probe ticks while the engine thread waits on the
    // server.
    QTest::qWait(4000);
    probe.stop();
    ::close(listener);
    // A window that waited for the server would stall for seconds; the margin leaves room for a
    // loaded build machine running the sanitized suite two tests at a time.
    QVERIFY2(worst < 400, qPrintable(QStringLiteral("the UI thread stalled %1 ms").arg(worst)));
  }
};

// QTEST_MAIN creates the QApplication and runs every slot of ConsoleTest.
QTEST_MAIN(ConsoleTest)
#include "console_test.moc"
