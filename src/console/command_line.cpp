// velmora's options, read with QCommandLineParser and answered without a display where they can be.
#include "console/command_line.h"

#include <QCommandLineParser>
#include <optional>
#include <vector>

#include "io/station_settings_file.h"
#include "io/user_folders.h"
#include "model/version.h"

namespace velmora::console {

QString ConsoleUsage() {
  return QStringLiteral(
      "Usage: velmora [OPTIONS] [PROJECT.flt]\n"
      "Velmora Control: the operator console. Opens PROJECT.flt at start-up; without it the\n"
      "station starts empty.\n"
      "\n"
      "Options:\n"
      "  --workdir DIR      folder of the data directory and applog.log\n"
      "                     (default: $XDG_DATA_HOME/velmora, ~/.local/share/velmora)\n"
      "  --activate         bring every element into service as the switching rules allow\n"
      "  --fast             ticks back to back, the clock advancing one second each (trials)\n"
      "  --ticks N          stop ticking after N ticks (0 or more)\n"
      "  --screens DIR      after the ticks, save pictures of the pages to DIR and quit\n"
      "  --quit-when-shown  quit once the window has been painted with the project in it\n"
      "  --station-conf FILE  read the station settings from FILE instead of\n"
      "                     $XDG_CONFIG_HOME/velmora/station.conf; none: read no file\n"
      "  --archive-rollover-daily on|off  a new archive segment each day (default on)\n"
      "  --archive-rollover-gb GB  a new segment once the live archive has GB (default 1)\n"
      "  --archive-keep-days N  delete segments and audit files older than N days (default 400)\n"
      "  --archive-keep-gb GB  delete the oldest segments beyond GB in all (default off)\n"
      "  -h, --help         print this text and exit\n"
      "  -v, --version      print the version and exit\n"
      "\n"
      "See velmora(1) for the files the console reads and writes.\n");
}

ConsoleCommandLine ParseConsoleCommandLine(const QStringList& arguments) {
  ConsoleCommandLine result;
  QCommandLineParser cli;
  // A single-dash word such as "-workdir" is read as the long option, not as a cluster of
  // one-letter options.
  cli.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // The descriptions are empty because the help text is written by hand in ConsoleUsage, not
  // generated by the parser.
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
  const QCommandLineOption workdir(QStringLiteral("workdir"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption fast(QStringLiteral("fast"), QString());
  const QCommandLineOption activate(QStringLiteral("activate"), QString());
  const QCommandLineOption ticks(QStringLiteral("ticks"), QString(), QStringLiteral("N"));
  const QCommandLineOption screens(QStringLiteral("screens"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption quit_when_shown(QStringLiteral("quit-when-shown"), QString());
  const QCommandLineOption station_conf(QStringLiteral("station-conf"), QString(), QStringLiteral("FILE"));
  // The setting options follow kStationSettingKeys in order, so option i maps back to key i in the
  // loop below.
  std::vector<QCommandLineOption> setting_options;
  for (std::string_view key : kStationSettingKeys)
    setting_options.emplace_back(QString::fromLatin1(key.data(), static_cast<int>(key.size())), QString(),
                                 QStringLiteral("VALUE"));
  cli.addOptions({help, version, workdir, fast, activate, ticks, screens, quit_when_shown, station_conf});
  for (const QCommandLineOption& o : setting_options) cli.addOption(o);
  // This only names the argument. The parser accepts any count, which is why the count is checked
  // below.
  cli.addPositionalArgument(QStringLiteral("project"), QString());

  // Every refusal exits with 2 and puts the reason, a blank line and the usage on stderr.
  auto refuse = [&](const QString& why) {
    result.exitCode = 2;
    result.err = QStringLiteral("velmora: ") + why + QStringLiteral("\n\n") + ConsoleUsage();
    return result;
  };
  // parse fails on an unknown option or an option missing its value.
  if (!cli.parse(arguments)) return refuse(cli.errorText());
  // Help is checked before version, so with both set the usage is printed. Neither path reads the
  // settings file.
  if (cli.isSet(help)) {
    result.exitCode = 0;
    result.out = ConsoleUsage();
    return result;
  }
  if (cli.isSet(version)) {
    result.exitCode = 0;
    result.out = QStringLiteral("velmora ") + QString::fromStdString(VersionText()) + QLatin1Char('\n');
    return result;
  }
  const QStringList positional = cli.positionalArguments();
  // With several projects, the message names the first two.
  if (positional.size() > 1)
    return refuse(QStringLiteral("one project at a time: %1 and %2").arg(positional[0], positional[1]));
  if (!positional.isEmpty()) result.engine.project = positional.first().toStdString();
  result.engine.workDir =
      cli.isSet(workdir) ? std::filesystem::path(cli.value(workdir).toStdString()) : UserDataFolder();
  result.engine.fast = cli.isSet(fast);
  result.engine.activate = cli.isSet(activate);
  if (cli.isSet(ticks)) {
    bool ok = false;
    result.engine.ticks = cli.value(ticks).toLongLong(&ok);
    // "--ticks 5x" fails to convert and is refused. "--ticks -1" converts but is refused as below
    // zero.
    if (!ok || result.engine.ticks < 0)
      return refuse(
          QStringLiteral("--ticks needs a whole number of 0 or more, not \"%1\"").arg(cli.value(ticks)));
  }
  if (cli.isSet(screens)) result.screensDir = cli.value(screens);
  std::optional<std::filesystem::path> conf = StationSettingsPath();
  // "none" leaves no path at all; any other value replaces the default path from
  // StationSettingsPath.
  if (cli.isSet(station_conf))
    conf = cli.value(station_conf) == QStringLiteral("none")
               ? std::nullopt
               : std::optional<std::filesystem::path>(cli.value(station_conf).toStdString());
  StationSettings& settings = result.engine.settings;
  // The file is read first and the command-line values are applied on top, so a command-line value
  // wins over the file. Problems in the file are gathered in settingsProblems rather than refused.
  settings = LoadStationSettings(conf, result.engine.settingsProblems);
  for (std::size_t i = 0; i < setting_options.size(); ++i) {
    if (!cli.isSet(setting_options[i])) continue;
    std::string why;
    // A value SetStationSetting rejects is refused as "--key" followed by its reason.
    if (!SetStationSetting(settings, kStationSettingKeys[i], cli.value(setting_options[i]).toStdString(),
                           why))
      return refuse(
          QStringLiteral("--%1 %2").arg(setting_options[i].names().first(), QString::fromStdString(why)));
  }
  result.quitWhenShown = cli.isSet(quit_when_shown);
  return result;
}

}  // namespace velmora::console
