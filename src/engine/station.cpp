// The station: construction, loading and saving, closing, the tick, OPC refresh, emergency stop, commands.
#include "engine/station.h"

#include <exception>

#include "engine/audit.h"
#include "engine/live_cycle_steps.h"
#include "engine/project_loading.h"
#include "engine/tick.h"
#include "io/opc_objects.h"
#include "model/coded_values.h"
#include "trends/trend_page_set.h"

namespace velmora {
namespace {

// The load and save options every file command gets: the station's work directory, with the
// default trends hooks.
ProjectFileOptions FileOptions(const Station& st) {
  ProjectFileOptions opts;
  opts.workDir = st.WorkDir();
  return opts;
}

// A variable number after variable `removed` is gone: the same variable one down, 0 for the removed one.
void Renumber(int32_t& number, int removed) {
  // For example, with variable 3 removed, a 3 becomes 0 (its variable is gone), a 5 becomes 4 and
  // a 2 stays.
  if (number == removed) number = 0;
  else if (number > removed) --number;
}

}  // namespace

Station::Station(StationSetup setup) : Station(std::move(setup), nullptr) {}

Station::Station(StationSetup setup, CycleSteps& given) : Station(std::move(setup), &given) {}

// Members are built in class order, so work_dir_ takes setup.workDir last, after debug_log_ and
// log have built their paths from it. own_steps_ exists only when no steps are given, and steps
// binds to whichever one is in use.
Station::Station(StationSetup setup, CycleSteps* given)
    : clock(setup.clock),
      liveWindow(setup.liveWindow),
      settings(setup.settings),
      freeSpace(setup.freeSpace),
      messages(setup.clock),
      debug_log_(setup.clock, setup.workDir / "debug.log"),
      traced_(setup.notifier, debug_log_),
      listed_(traced_, messages),
      notifier(listed_),
      prompt(setup.prompt),
      log(setup.clock, setup.workDir / "applog.log"),
      own_steps_(given ? nullptr : std::make_unique<LiveCycleSteps>(PlantPorts{ctx, setup.clock, listed_})),
      steps(given ? *given : *own_steps_),
      work_dir_(std::move(setup.workDir)) {
  log.SetListWindow(liveWindow);
  log.SetRetention(settings);
  messages.SetWindow(liveWindow);
  StartUp(*this);
  // These go through notifier, which is listed_, so each problem also lands in messages.
  for (const std::string& problem : setup.settingsProblems) notifier.MessageList(problem);
}

Station::~Station() = default;

int Station::Load(const std::filesystem::path& file) { return LoadApplication(*this, file, FileOptions(*this)); }

void Station::Save(int n) { SaveApplication(*this, n, FileOptions(*this)); }

std::filesystem::path Station::SaveAs(int n, const std::filesystem::path& chosen) {
  return SaveApplicationAs(*this, n, chosen, FileOptions(*this));
}

void Station::Close(int n) {
  // A close mid-tick would remove records that the running cycle may still hold.
  if (inTick) throw std::logic_error("an application cannot be closed while a tick runs");
  TApp& app = ctx.apps[n];
  // The refusal comes before anything is logged or removed, so a refused close leaves no trace in
  // the audit log.
  if (app.ActMode == kModeActive) throw CloseRefused();
  Audit(*this, [&] { log.LogApplicationEvent(log_event::AppDelete, app.name); });
  // The real steps drop what they keep per processor while the processors still exist;
  // RemoveApplication destroys them.
  if (own_steps_)
    for (const TProcessor& proc : app.processors) own_steps_->Forget(proc);
  RemoveApplication(ctx, n);
  if (ctx.AppN() == 0) countdownVisible = false;
}

void Station::Tick() { velmora::Tick(*this); }

void Station::RefreshOpc(int app, int proc) {
  TProcessor& p = ctx.apps[app].proc(proc);
  // The real steps rebuild at once; substituted steps only see the flag on the processor's next
  // cycle.
  if (own_steps_) own_steps_->RefreshOpc(p);
  else p.OpcRefreshRequest = true;
}

void Station::EmergencyStop() {
  if (ctx.AppN() == 0) return;
  for (TApp& app : ctx.apps) SetEverythingInactive(app);
  LogEmergencyStop(*this);
}

bool Station::Run(const std::function<void(Station&)>& command) {
  // A tick already holds the records, so the command is refused rather than run inside it.
  if (inTick) {
    notifier.Trace("command refused: a tick is running");
    return false;
  }
  std::string error;
  try {
    command(*this);
    return true;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  // A failure to write the audit log is only traced, so the operator still gets the original error
  // below.
  try {
    log.LogSystemMessage(log_event::Other, error);
  } catch (const std::exception& e) {
    notifier.Trace(std::string("audit log: ") + e.what());
  }
  notifier.Message(error);
  return false;
}

bool AskEmergencyStop(Station& st) {
  if (st.ctx.AppN() == 0) return false;
  // Station::EmergencyStop records the event on yes and the no branch records it itself, so each
  // answer records it once.
  if (st.prompt.Confirm(kEmergencyStopQuestion)) {
    st.EmergencyStop();
    return true;
  }
  LogEmergencyStop(st);
  return false;
}

void LogEmergencyStop(Station& st) {
  Audit(st, [&] { st.log.LogSystemMessage(log_event::AccidentAllOff, "Аварийная остановка!"); });
}

void RemoveVariable(Station&, TApp& app, TProcessor& proc, int var) {
  // Trends go first, while proc.var(var) still names the variable they point to.
  RemoveTrendsOfVariable(proc.trends, &proc.var(var));
  RemoveVariable(proc, var);
  for (TVarLink& link : proc.links) Renumber(link.VarID, var);
  for (TWDLink& wd : proc.wdlinks) Renumber(wd.VarID, var);
  // A link with LinkDir 2 whose ServerID is this processor's Order reads one of its variables by
  // number, so those numbers shift too.
  for (TProcessor& other : app.processors)
    for (TVarLink& link : other.links)
      if (link.LinkDir == 2 && link.ServerID == proc.Order) Renumber(link.InputVarID, var);
  InitProcessorRecords(proc);
  if (proc.OpcBuilt) FreeOpcObjects(proc);
  proc.OpcRefreshRequest = true;
  app.NeedsInit = true;
}

}  // namespace velmora
