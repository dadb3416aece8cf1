// velmora: the operator console. `velmora FILE.flt` opens that project at start-up; `velmora` alone
// starts empty.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QTextStream>
#include <cstdio>

#include "console/console_session.h"
#include "console/first_paint.h"
#include "console/screens.h"
#include "engine/process_memory.h"
#include "views/roles.h"

int main(int argc, char** argv) {
  velmora::KeepFreedMemoryForReuse();  // the station runs in this process
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora Control"));

  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Velmora Control: the operator console."));
  cli.addHelpOption();
  cli.addPositionalArgument(QStringLiteral("project"),
                            QStringLiteral("A project file (.flt) to open at start-up."));
  QCommandLineOption workdir(
      QStringLiteral("workdir"),
      QStringLiteral("Folder of the data directory and applog.log (default: the current one)."),
      QStringLiteral("DIR"), QStringLiteral("."));
  QCommandLineOption fast(
      QStringLiteral("fast"),
      QStringLiteral("Ticks back to back, the clock advancing one second each (trials)."));
  QCommandLineOption activate(
      QStringLiteral("activate"),
      QStringLiteral("Bring every element into service as the switching rules allow (trials)."));
  QCommandLineOption ticks(QStringLiteral("ticks"), QStringLiteral("Stop ticking after N ticks."),
                           QStringLiteral("N"));
  QCommandLineOption screens(QStringLiteral("screens"),
                             QStringLiteral("After the ticks, save pictures of the pages to DIR and quit."),
                             QStringLiteral("DIR"));
  QCommandLineOption quit_when_shown(
      QStringLiteral("quit-when-shown"),
      QStringLiteral("Quit once the window has been painted with the project in it "
                     "(start-up timing)."));
  cli.addOptions({workdir, fast, activate, ticks, screens, quit_when_shown});
  cli.process(app);

  velmora::console::EngineOptions opts;
  opts.workDir = cli.value(workdir).toStdString();
  if (!cli.positionalArguments().isEmpty()) opts.project = cli.positionalArguments().first().toStdString();
  opts.fast = cli.isSet(fast);
  opts.activate = cli.isSet(activate);
  if (cli.isSet(ticks)) {
    bool ok = false;
    opts.ticks = cli.value(ticks).toLongLong(&ok);
    if (!ok || opts.ticks < 0) {
      std::fprintf(stderr, "velmora: --ticks needs a whole number of at least 0\n");
      return 2;
    }
  }
  const bool administrator = velmora::views::RoleOfAccount(velmora::views::CurrentAccount(),
                                                           velmora::views::AdministratorGroups()) ==
                             velmora::views::Role::Administrator;

  velmora::console::ConsoleSession session(opts, administrator);
  if (cli.isSet(screens)) {
    session.prompts().SetAutomatic(velmora::ArchiveChoice::Keep, true);
    session.window().ApproveClose();
    session.window().resize(1600, 900);
    session.window().show();
    session.Start();
    if (opts.ticks >= 0 && !session.WaitForTicks(600000)) {
      std::fprintf(stderr, "velmora: the ticks did not finish\n");
      return 1;
    }
    const QStringList files = velmora::console::CaptureScreens(session, cli.value(screens));
    QTextStream out(stdout);
    for (const QString& f : files) out << f << '\n';
    session.Stop();
    return files.isEmpty() ? 1 : 0;
  }
  velmora::console::FirstPaintProbe probe(session.window());
  if (cli.isSet(quit_when_shown))
    QObject::connect(&probe, &velmora::console::FirstPaintProbe::painted, &app, &QApplication::quit,
                     Qt::QueuedConnection);
  // Sized to the screen first, so that it fills it even where no window manager maximises it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    session.window().resize(screen->availableGeometry().size());
  session.window().showMaximized();
  session.Start();
  const int code = QApplication::exec();
  session.Stop();
  return code;
}
