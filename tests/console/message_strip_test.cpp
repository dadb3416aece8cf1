// QtTest, offscreen: the strip's "Сообщения" tab on a running station: the lines of a server that is
// away and of a refused lab value arrive with the count of unseen lines on the tab, the count clears
// when the tab shows, Ctrl+C copies the selected rows as tab-separated text, and the model is sound.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "console/element_pages.h"
#include "console/message_list_model.h"
#include "console/message_strip_widget.h"
#include "console/row_copy.h"
#include "console/snapshot_page.h"
#include "console_fixture.h"
#include "control/economic_function.h"
#include "model/coded_values.h"

using namespace velmora;
using namespace velmora::console;
using namespace velmora::console::testing;

namespace {

constexpr int kFastTicks = 50;

// A port on this machine that nobody listens on: connecting to it is refused.
int ClosedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(s);
  return ntohs(addr.sin_port);
}

// The example in `dir` with the first processor's server replaced by `server`.
QString ExampleWithServer(const QTemporaryDir& dir, const QByteArray& server) {
  const std::filesystem::path from = VELMORA_SOURCE_DIR "/examples/fractionator";
  std::filesystem::copy(from, dir.path().toStdString(), std::filesystem::copy_options::recursive);
  const QString project = dir.filePath(QStringLiteral("fractionator.flt"));
  QFile file(project);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray text = file.readAll();
  file.close();
  const QByteArray sim = "name=sim:fractionator";
  const qsizetype at = text.indexOf(sim);
  if (at < 0) return {};
  text.replace(at, sim.size(), "name=" + server);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(text);
  return project;
}

QStringList Texts(const QAbstractItemModel& model, int column) {
  QStringList out;
  for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, column).data().toString();
  return out;
}

}  // namespace

class MessageStripTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aServerThatIsAwayIsToldOnTheTabWithItsCount() {
    QTemporaryDir dir;
    const QByteArray url = "opc.tcp://127.0.0.1:" + QByteArray::number(ClosedPort());
    const QString project = ExampleWithServer(dir, url);
    QVERIFY(!project.isEmpty());
    Console c(true, project, kFastTicks, true);
    MessageStripWidget* strip = c.w().findChild<console::MessageStripWidget*>();
    MessageListModel* model = strip->messageModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!strip->isOpen());

    const QString error = QStringLiteral("Error in connect to OPC server ") + QString::fromUtf8(url);
    QTRY_VERIFY_WITH_TIMEOUT(Texts(*model, 1).contains(error), 30000);
    const QStringList lines = Texts(*model, 1);
    QVERIFY(lines.contains(QStringLiteral("OPC refresh")));
    QVERIFY(lines.indexOf(error) < lines.lastIndexOf(QStringLiteral("OPC refresh-Connected")));
    // Each line with the station's time, as the audit strip shows it ("dd.MM.yyyy H:mm:ss").
    const QString time = model->index(lines.indexOf(error), 0).data().toString();
    QVERIFY2(QDateTime::fromString(time, QStringLiteral("dd.MM.yyyy H:mm:ss")).isValid(), qPrintable(time));

    // Nothing seen yet: the count is on the tab and, the strip being folded, beside its arrow.
    const QString counted = QStringLiteral("Сообщения (%1)").arg(model->rowCount());
    QCOMPARE(strip->tabs()->tabText(1), counted);
    QCOMPARE(strip->toggle()->text(), counted);
    QCOMPARE(c.w().frame()->messageCount, static_cast<std::size_t>(model->rowCount()));
    // The start page says how many lines the list holds.
    c.session->RunAndWait([](Station&, views::ConsoleView& v) { views::ShowStartPage(v); });
    const auto* start = console::FindPage(c.w(), views::Page::FirstSheet)->findChild<QPlainTextEdit*>();
    QVERIFY(start);
    QVERIFY2(start->toPlainText().contains(QStringLiteral("Строк в списке сообщений: %1").arg(model->rowCount())),
             qPrintable(start->toPlainText()));

    // Opened on the audit events the count stays; shown, it clears, and lines that come while it
    // shows are seen.
    QTest::mouseClick(strip->toggle(), Qt::LeftButton);
    QVERIFY(strip->isOpen());
    // The tables fill their tabs: no blank band under them.
    QApplication::processEvents();
    const int below = strip->tabs()->height() - strip->events()->mapTo(strip->tabs(), QPoint(0, 120)).y();
    QVERIFY2(below >= 0 && below <= 2, qPrintable(QStringLiteral("%1 px below the table").arg(below)));
    QCOMPARE(strip->tabs()->currentIndex(), 0);
    QVERIFY(strip->tabs()->tabText(1).startsWith(QStringLiteral("Сообщения (")));
    QVERIFY(strip->toggle()->text().isEmpty());
    strip->tabs()->setCurrentIndex(1);
    QCOMPARE(strip->tabs()->tabText(1), QStringLiteral("Сообщения"));
    c.session->RunAndWait([](Station& st, views::ConsoleView&) { st.notifier.MessageList("seen at once"); });
    QCOMPARE(strip->unseen(), 0u);
    QCOMPARE(model->index(model->rowCount() - 1, 1).data().toString(), QStringLiteral("seen at once"));

    // Back on the events: new lines count again.
    strip->tabs()->setCurrentIndex(0);
    c.session->RunAndWait([](Station& st, views::ConsoleView&) { st.notifier.MessageList("unseen"); });
    QCOMPARE(strip->tabs()->tabText(1), QStringLiteral("Сообщения (1)"));
  }

  // A value outside the output's lab limits, typed into the economic-function page while its
  // LabMode is set, is refused into the message list.
  void aRefusedLabValueIsListed() {
    Console c(true);
    int lab = 0;
    c.session->RunAndWait([&lab](Station& st, views::ConsoleView&) {
      TProcessor& proc = st.ctx.apps[1].proc(1);
      for (int n = 1; n <= proc.EFN() && lab == 0; ++n)
        if (TVar* out = proc.vars.find(proc.efs[n].outputID); out && out->io == kKindLab) {
          lab = n;
          out->LabMode = true;
          out->LabHiLimit = 10;
        }
    });
    QVERIFY(lab != 0);
    SelectNode(c, kSelEF, 1, 1, lab);
    const LabEntryControls entry = console::testing::LabEntryOf(c.w());
    QVERIFY(entry.box->isVisible());
    entry.value->selectAll();
    QTest::keyClicks(entry.value, QStringLiteral("99999"));
    QTest::mouseClick(entry.send, Qt::LeftButton);
    c.session->RunAndWait([](Station&, views::ConsoleView&) {});

    MessageStripWidget* strip = c.w().findChild<console::MessageStripWidget*>();
    const QAbstractItemModel* model = strip->messageModel();
    QVERIFY(model->rowCount() >= 1);
    QCOMPARE(model->index(model->rowCount() - 1, 1).data().toString(),
             QString::fromUtf8(kLabOutOfLimitsText));
    QVERIFY(strip->unseen() >= 1);
    QCOMPARE(c.session->prompts().Shown().count(QString::fromUtf8(kLabOutOfLimitsText)), 0);  // no box
  }

  void ctrlCCopiesTheSelectedRowsWithTheHeader() {
    Console c(true);
    c.session->RunAndWait([](Station& st, views::ConsoleView&) {
      st.notifier.MessageList("первая");
      st.notifier.MessageList("вторая\tс табуляцией");
      st.notifier.MessageList("третья");
    });
    MessageStripWidget* strip = c.w().findChild<console::MessageStripWidget*>();
    strip->SetOpen(true);
    strip->tabs()->setCurrentIndex(1);
    QTableView* table = strip->messages();
    const QAbstractItemModel* model = table->model();
    const int last = model->rowCount() - 1;
    QVERIFY(last >= 2);
    table->setFocus();
    table->selectRow(last - 2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      table->visualRect(model->index(last - 1, 1)).center());
    QApplication::clipboard()->clear();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QString t1 = model->index(last - 2, 0).data().toString();
    const QString t2 = model->index(last - 1, 0).data().toString();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Время\tСообщение\n") + t1 +
                                                    QStringLiteral("\tпервая\n") + t2 +
                                                    QStringLiteral("\tвторая с табуляцией\n"));

    // The audit strip copies the same way, its hidden columns left out.
    QTableView* events = strip->events();
    events->setColumnHidden(2, true);
    events->selectRow(0);
    const QAbstractItemModel* e = events->model();
    QStringList row;
    for (int col : {0, 1, 3, 4}) row << e->index(0, col).data().toString();
    const QString expected =
        QStringLiteral("Время\tСобытие\tОбъект\tКомментарий\n") + row.join(u'\t') + u'\n';
    QCOMPARE(SelectedRowsText(*events), expected);
    events->clearSelection();
    QCOMPARE(SelectedRowsText(*events), QString());
  }

  // Lines appended below, the oldest dropped from the top past the list's size.
  void theModelAppendsAndDropsTheOldest() {
    MessageListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<MessageLine> lines;
    for (int i = 0; i < 5; ++i) lines.push_back({TimePoint{}, "01.01.1970 0:00:00", std::to_string(i)});
    model.AddNewest({lines.begin(), lines.begin() + 3}, 4);
    model.AddNewest({lines.begin() + 3, lines.end()}, 4);
    QCOMPARE(Texts(model, 1), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Время"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Сообщение"));
    model.AddNewest({}, 2);  // the station's list shrank (its window): the oldest go
    QCOMPARE(Texts(model, 1), (QStringList{"3", "4"}));
  }
};

QTEST_MAIN(MessageStripTest)
#include "message_strip_test.moc"
