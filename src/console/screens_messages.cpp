// Runs a project whose OPC server is away and grabs the message strip's tabs.
#include "console/screens_messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include "console/console_session.h"
#include "console/message_list_model.h"
#include "console/message_strip_widget.h"
#include "views/console_view.h"

namespace velmora::console {
namespace {

// Port 1 of this machine: nothing listens there, so a connect is refused at once.
constexpr char kAwayServer[] = "opc.tcp://127.0.0.1:1";

// Lets pending events run, then grabs the widget to dir/name as PNG. Returns an empty string when
// saving fails.
QString Grab(QWidget& w, const QDir& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = dir.filePath(name);
  return w.grab().save(path, "PNG") ? path : QString();
}

// The project copied into `into` with its first simulator server replaced by kAwayServer; empty when
// it has none.
std::filesystem::path CopyWithServerAway(const std::filesystem::path& project, const QTemporaryDir& into) {
  // The whole project folder is copied recursively into the temporary folder, so only the copy is
  // edited. Any copy error gives an empty path.
  const std::filesystem::path to = into.path().toStdString();
  std::error_code error;
  std::filesystem::copy(project.parent_path(), to, std::filesystem::copy_options::recursive, error);
  if (error) return {};
  QFile file(QString::fromStdString((to / project.filename()).string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray text = file.readAll();
  file.close();
  const QByteArray key = "\nname=sim:";
  qsizetype at = text.indexOf(key);
  if (at < 0) return {};
  at += key.size() - 4;  // the value, "sim:..."
  qsizetype end = at;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  text.replace(at, end - at, kAwayServer);
  // The file is rewritten from the start. A short write yields an empty path, just like a failed
  // open.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) return {};
  return to / project.filename();
}

// Compares the text in column 1 of each row with the whole line; a partial match does not count.
bool Listed(const MessageListModel& model, const QString& line) {
  for (int r = model.rowCount() - 1; r >= 0; --r)
    if (model.index(r, 1).data().toString() == line) return true;
  return false;
}

}  // namespace

QStringList CaptureMessageScreens(const std::filesystem::path& project, const QDir& dir) {
  QStringList files;
  QTemporaryDir work;
  const std::filesystem::path copy = CopyWithServerAway(project, work);
  if (copy.empty()) return files;
  EngineOptions opts;
  opts.workDir = work.path().toStdString();
  opts.project = copy;
  opts.intervalMs = 50;  // wall time: the cycles come when due, the ticks check often
  opts.activate = true;
  ConsoleSession session(opts, true);
  session.prompts().SetAutomatic(ArchiveChoice::Keep, true);
  MainWindow& w = session.window();
  w.ApproveClose();
  w.resize(1600, 900);
  w.show();
  session.Start();

  auto* strip = w.findChild<MessageStripWidget*>();
  const MessageListModel& model = *strip->messageModel();
  const QString failed = QStringLiteral("Error in connect to OPC server ") + QString::fromLatin1(kAwayServer);
  QElapsedTimer waited;
  waited.start();
  // Waits at most 30 seconds for the connect error about kAwayServer. WaitForMoreEvents lets the
  // loop sleep until events come instead of spinning. If the line never appears, no picture is
  // taken.
  while (!Listed(model, failed) && waited.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  if (Listed(model, failed)) {
    // Selects processor 1 of application 1 on the engine thread, so the window shows its page
    // behind the open strip.
    session.RunAndWait([](Station& st, views::ConsoleView& v) {
      const views::NodeTable table = views::BuildNodeTable(st.ctx);
      const int n = views::FindNode(table, kSelProcessor, 1, 1, 0);
      if (n < 0) return;
      views::ClickNode(st.ctx, table, n);
      views::ShowSelection(v, st.ctx);
    });
    w.SetStripOpen(true);
    // Tab 0 and then tab 1 are grabbed in turn, each after its own event pass in Grab.
    strip->tabs()->setCurrentIndex(0);
    if (const QString f = Grab(w, dir, QStringLiteral("24-messages-unseen.png")); !f.isEmpty()) files << f;
    strip->tabs()->setCurrentIndex(1);
    if (const QString f = Grab(w, dir, QStringLiteral("25-messages-server-away.png")); !f.isEmpty())
      files << f;
  }
  // session was declared after work, so it is destroyed first, and the temporary folder outlives
  // the engine using it.
  session.Stop();
  return files;
}

}  // namespace velmora::console
