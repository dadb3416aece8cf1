// velmora-tool run: runs a project without a screen until its ticks are done or Ctrl-C.
#include <atomic>
#include <csignal>
#include <iostream>

#include "app/tool_commands.h"
#include "engine/headless_run.h"
#include "history/archive_time.h"
#include "io/station_settings_file.h"

namespace velmora::tool {
namespace {

// The run reads this flag through opts.stop, and the signal handler sets it; it is atomic because
// the handler and the run loop touch it from different contexts.
std::atomic<bool> g_stop{false};

void OnInterrupt(int) { g_stop = true; }

}  // namespace

int Run(const RunArgs& args, std::ostream& out, std::ostream& err) {
  if (const std::string refusal = ProjectFileRefusal(args.project); !refusal.empty()) {
    err << refusal << '\n';
    return 1;
  }
  HeadlessRunOptions opts;
  opts.project = args.project;
  opts.workDir = args.workDir.empty() ? "." : args.workDir;
  opts.ticks = args.ticks;
  opts.fast = args.fast;
  opts.activate = args.activate;
  opts.trace = args.trace;
  opts.optLog = args.optLog;
  opts.refreshAt = args.refreshAt;
  // Any other answer, a misspelt one included, falls back to keeping the archive.
  if (args.archive == "new")
    opts.archiveChoice = ArchiveChoice::CreateNew;
  else if (args.archive == "cancel")
    opts.archiveChoice = ArchiveChoice::Cancel;
  else
    opts.archiveChoice = ArchiveChoice::Keep;
  // A start time without --fast is refused with exit code 2 before any station settings are
  // loaded.
  if (!args.startAt.empty()) {
    if (!args.fast) {
      err << "--start-at sets the simulated clock of --fast; give both\n";
      return 2;
    }
    const auto start = ParseDateTime(args.startAt);
    if (!start) {
      err << "--start-at needs a date and time such as \"31.12.2026 23:59:00\", not \"" << args.startAt
          << "\"\n";
      return 2;
    }
    opts.startAt = LocalTimePoint(*start);
  }
  std::optional<std::filesystem::path> conf;
  // An empty option uses the user's station.conf path, and "none" leaves conf empty, so no
  // settings file is handed to LoadStationSettings.
  if (args.stationConf.empty())
    conf = StationSettingsPath();
  else if (args.stationConf != "none")
    conf = args.stationConf;
  opts.settings = LoadStationSettings(conf, opts.settingsProblems);
  // Each option at index i overrides the file's value for kStationSettingKeys[i]; the first value
  // refused ends the command with exit code 2.
  for (std::size_t i = 0; i < args.settings.size(); ++i) {
    std::string why;
    if (!args.settings[i].empty() &&
        !SetStationSetting(opts.settings, kStationSettingKeys[i], args.settings[i], why)) {
      err << "--" << kStationSettingKeys[i] << ' ' << why << '\n';
      return 2;
    }
  }
  opts.stop = &g_stop;
  // The handlers replace the default termination, so Ctrl-C or SIGTERM only sets g_stop, and
  // RunHeadless can finish and return its own exit code.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return RunHeadless(opts, out, err);
}

}  // namespace velmora::tool
