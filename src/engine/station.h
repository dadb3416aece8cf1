// The station: the one owner of the context, the ports, the audit log, the cycle steps and the archives.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/archive_upkeep.h"
#include "engine/cycle_steps.h"
#include "history/archive_retention.h"
#include "history/audit_log.h"
#include "history/debug_log.h"
#include "history/message_list.h"
#include "model/application_record.h"
#include "model/history_records.h"
#include "model/ports.h"
#include "model/station_settings.h"

namespace velmora {

class LiveCycleSteps;

// What a station runs on. The ports belong to the caller (the console's, the tool's, a test's) and
// must outlive the station.
struct StationSetup {
  const Clock& clock;
  Notifier& notifier;
  OperatorPrompt& prompt;
  // The folder that holds data/ (the archives), applog.log and debug.log.
  std::filesystem::path workDir = ".";
  // How far back trend series, timing series and the event list reach in memory (the files keep
  // everything): 24 hours unless set.
  std::chrono::seconds liveWindow = kDefaultLiveWindow;
  // The station's settings (station.conf and the program's options; LoadStationSettings in
  // io/station_settings_file.h) and what was refused in them: each problem goes to the message list
  // at start.
  StationSettings settings{};
  std::vector<std::string> settingsProblems{};
  // The free space of the disk that holds data/ (statvfs unless a test gives a disk of its own).
  FreeSpaceQuery freeSpace = SystemFreeSpace;
};

// Everything the engine works with, built in one place. The console, velmora-tool, the benchmarks
// and the tests all make their station through it. Not thread-safe: one thread (the console's
// engine thread) runs the ticks and the operator commands one after another.
class Station {
 public:
  // A station running the real cycle steps (LiveCycleSteps) against the plant.
  explicit Station(StationSetup setup);
  // A station running the given steps (tests substitute failing or recording steps); `steps` must
  // outlive the station.
  Station(StationSetup setup, CycleSteps& steps);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // Records and ports; the engine's procedures reach them directly.
  TContext ctx;
  const Clock& clock;
  // The live window of the series, the event list and the message list (StationSetup::liveWindow).
  const std::chrono::seconds liveWindow;
  // Rollover and retention of the archives and of applog/ (StationSetup::settings).
  const StationSettings settings;
  const FreeSpaceQuery freeSpace;
  // What the archives' upkeep between ticks remembers (engine/archive_upkeep.h).
  ArchiveUpkeepState upkeep;
  // Every message-list line the station's notifier is given, time-stamped: what the console shows
  // under "Сообщения".
  MessageList messages;

 private:
  DebugLog debug_log_;
  DebugLogNotifier traced_;
  MessageListNotifier listed_;

 public:
  // The caller's notifier, behind one that keeps the message-list lines in `messages` and one that
  // writes every trace line to debug.log.
  Notifier& notifier;
  OperatorPrompt& prompt;
  TUserLog log;

 private:
  std::unique_ptr<LiveCycleSteps> own_steps_;

 public:
  CycleSteps& steps;

  // Countdown label of the console: shown with this text, or hidden.
  bool countdownVisible = false;
  std::string countdownText;
  // Set while a tick runs; a tick that arrives meanwhile is skipped.
  bool inTick = false;

  const std::filesystem::path& WorkDir() const { return work_dir_; }
  const DebugLog& Debug() const { return debug_log_; }
  // The real steps when the station runs them; null for a station on substituted steps.
  LiveCycleSteps* Plant() { return own_steps_.get(); }
  const LiveCycleSteps* Plant() const { return own_steps_.get(); }

  // Opens a project file as a new application (LoadApplication); returns its number, 0 when the
  // archive step gave it up. Throws ProjectFileError with the loaded state unchanged.
  int Load(const std::filesystem::path& file);
  // Saves application n to its file; under a new name (returns the path written).
  void Save(int n);
  std::filesystem::path SaveAs(int n, const std::filesystem::path& chosen);
  // Closes application n (Inactive or Standby only; an Active one is refused with CloseRefused and
  // stays as it is): logs AppDelete, removes it and leaves no pointer to it anywhere (selection,
  // cycle context, status counters). std::out_of_range for a number that names no application.
  void Close(int n);
  // One tick of the scheduler.
  void Tick();
  // "Обновить OPC" of one processor: rebuilds and reconnects its OPC objects now. On substituted
  // steps the refresh is requested for the processor's next cycle instead.
  void RefreshOpc(int app, int proc);
  // Every application, processor, set, economic function and variable Inactive at once, bypassing
  // the switching rules; AccidentAllOff is recorded. Does nothing without applications.
  void EmergencyStop();
  // Runs an operator command between ticks; inside a tick it is refused (returns false, nothing
  // runs). An exception it throws is written to the audit log (event Other, its text) and to the
  // notifier and does not escape; returns false then.
  bool Run(const std::function<void(Station&)>& command);

 private:
  // Both public constructors: the real steps when `given` is null.
  Station(StationSetup setup, CycleSteps* given);

  std::filesystem::path work_dir_;
};

// The message of a close refused because the application is Active.
inline constexpr std::string_view kCloseActiveRefused = "Нельзя закрыть приложение в режиме Active!";

// A close refused because the application is Active; what() is kCloseActiveRefused.
class CloseRefused : public std::runtime_error {
 public:
  CloseRefused() : std::runtime_error(std::string(kCloseActiveRefused)) {}
};

// The emergency stop as the button runs it: does nothing without applications; otherwise asks
// kEmergencyStopQuestion through the station's prompt and stops everything on yes. The event is
// recorded whatever the answer. Returns whether it stopped. (A console that asks the question
// itself calls Station::EmergencyStop on yes and LogEmergencyStop on no.)
inline constexpr std::string_view kEmergencyStopQuestion = "Остановить все приложения?";
bool AskEmergencyStop(Station& st);
// Records AccidentAllOff "Аварийная остановка!" (a file error goes to the notifier).
void LogEmergencyStop(Station& st);

// Removes variable var of processor proc of application app, with what refers to it by number:
// its trends, the links' and watchdog links' variable numbers (a link to it loses its variable),
// the links of the application's other processors that read from it, the sets' member numbers.
// The OPC items, which hold variable numbers, are released and rebuilt by the processor's next
// cycle; the functions and models take the new numbers when the application is next initialised.
void RemoveVariable(Station& st, TApp& app, TProcessor& proc, int var);

}  // namespace velmora
