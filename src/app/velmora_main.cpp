// velmora: the operator console. `velmora FILE.flt` opens that project at start-up; `velmora` alone
// starts empty.
#include <QApplication>
#include <QScreen>
#include <QTextStream>
#include <cstdio>
#include <filesystem>

#include "console/command_line.h"
#include "console/console_session.h"
#include "console/first_paint.h"
#include "console/screens.h"
#include "engine/process_memory.h"
#include "views/roles.h"

int main(int argc, char** argv) {
  velmora::KeepFreedMemoryForReuse();  // the station runs in this process
  QStringList arguments;
  // Every argument, the program name included, is converted from the local 8-bit encoding before
  // parsing.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // --help, --version and mistakes are answered before a display is needed.
  const velmora::console::ConsoleCommandLine command = velmora::console::ParseConsoleCommandLine(arguments);
  // A set exit code means the parse has already answered, whether with help, the version or a
  // mistake. Its texts are written as they are and the program ends without ever making a
  // QApplication.
  if (command.exitCode) {
    std::fputs(command.out.toLocal8Bit().constData(), stdout);
    std::fputs(command.err.toLocal8Bit().constData(), stderr);
    return *command.exitCode;
  }
  const velmora::console::EngineOptions& opts = command.engine;
  std::error_code made;
  // The data folder is made with its parents before any window. The error_code form reports a
  // failure instead of throwing, and a folder that already exists is not an error.
  std::filesystem::create_directories(opts.workDir, made);
  if (made) {
    std::fprintf(stderr, "velmora: cannot make the data folder %s: %s\n", opts.workDir.c_str(),
                 made.message().c_str());
    return 1;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmora Control"));
  // Whether the current account is an administrator is decided once, from its groups, and handed
  // to the session.
  const bool administrator = velmora::views::RoleOfAccount(velmora::views::CurrentAccount(),
                                                           velmora::views::AdministratorGroups()) ==
                             velmora::views::Role::Administrator;

  velmora::console::ConsoleSession session(opts, administrator);
  // With a screens folder the console runs without an operator. Archive questions are answered
  // Keep, closing is approved in advance and the window gets a fixed 1600x900 size before the
  // screens are captured.
  if (!command.screensDir.isEmpty()) {
    session.prompts().SetAutomatic(velmora::ArchiveChoice::Keep, true);
    session.window().ApproveClose();
    session.window().resize(1600, 900);
    session.window().show();
    session.Start();
    // A negative tick count skips the wait. Otherwise WaitForTicks must succeed before anything is
    // captured.
    if (opts.ticks >= 0 && !session.WaitForTicks(600000)) {
      std::fprintf(stderr, "velmora: the ticks did not finish\n");
      return 1;
    }
    const QStringList files = velmora::console::CaptureScreens(session, command.screensDir);
    QTextStream out(stdout);
    for (const QString& f : files) out << f << '\n';
    session.Stop();
    // Each captured file's path has been printed one per line; no file at all gives exit code 1.
    return files.isEmpty() ? 1 : 0;
  }
  velmora::console::FirstPaintProbe probe(session.window());
  // The queued connection quits the event loop after the first paint is reported, so exec returns
  // once the window has been drawn.
  if (command.quitWhenShown)
    QObject::connect(&probe, &velmora::console::FirstPaintProbe::painted, &app, &QApplication::quit,
                     Qt::QueuedConnection);
  // Sized to the screen first, so that it fills it even where no window manager maximises it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    session.window().resize(screen->availableGeometry().size());
  session.window().showMaximized();
  session.Start();
  const int code = QApplication::exec();
  // Stop runs after the event loop has returned, whatever code it returned.
  session.Stop();
  return code;
}
