// The run command's engine: load a project, bring it into service on request, tick, report.
#include "engine/headless_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <thread>

#include "control/opt_log.h"
#include "engine/archive_upkeep.h"
#include "engine/auto_activation.h"
#include "engine/live_cycle_steps.h"
#include "engine/station.h"
#include "model/coded_values.h"
#include "model/date_text.h"
#include "model/number_text.h"
#include "model/variable_record.h"

namespace velmora {
namespace {

// Operator messages go to the error stream, the message list to the output; the debug trace to the
// error stream when asked for.
class StreamNotifier final : public Notifier {
 public:
  StreamNotifier(std::ostream& out, std::ostream& err, bool trace) : out_(out), err_(err), trace_(trace) {}
  void Message(std::string_view text) override { err_ << "message: " << text << '\n'; }
  void MessageList(std::string_view line) override { out_ << "list: " << line << '\n'; }
  void Trace(std::string_view line) override {
    if (trace_) err_ << "trace: " << line << '\n';
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool trace_;
};

int ActiveVariables(const TProcessor& proc) {
  int n = 0;
  for (const TVar& v : proc.vars)
    if (v.ActMode == kModeActive) ++n;
  return n;
}

// A processor ran its cycle in this tick when its countdown was just reloaded. In an application out
// of service the countdown stands, so its processors are shown at their period from the start.
bool CycleDue(const TApp& app, const TProcessor& proc, long long tick) {
  const int period = std::max(1, proc.ProcPeriodSteps);
  if (app.ActMode == kModeInactive) return (tick + 1) % period == 0;
  return proc.StepCountdown == period;
}

bool AnythingInService(const TContext& ctx) {
  for (const TApp& app : ctx.apps)
    if (app.ActMode != kModeInactive) return true;
  return false;
}

void PrintCycles(const TContext& ctx, long long tick, TimePoint now, std::ostream& out) {
  for (const TApp& app : ctx.apps)
    for (const TProcessor& proc : app.processors)
      if (CycleDue(app, proc, tick))
        out << FormatDateTime(now) << '\t' << app.name << '/' << proc.name << '\t'
            << ProcStatusText(proc.status) << '\t' << ActiveVariables(proc) << CycleValues(proc) << '\n';
}

// What an operator does once the plant's server is back: "Обновить OPC" on every processor.
void RequestOpcRefresh(TContext& ctx) {
  for (TApp& app : ctx.apps)
    for (TProcessor& proc : app.processors) proc.OpcRefreshRequest = true;
}

}  // namespace

std::string CycleValues(const TProcessor& proc) {
  std::string s;
  for (const TVar& v : proc.vars) {
    if (v.role != kMV && v.role != kCV && v.role != kDV) continue;
    s += '\t';
    s += v.name;
    s += '=';
    s += RealToText(v.ProcValue);
    if (v.role != kDV) {
      s += '>';
      s += RealToText(v.SSvalue);
    }
    if (v.ActMode != kModeActive) s += "(off)";
  }
  return s;
}

void PrintRunReport(const TContext& ctx, std::ostream& out) {
  for (const TApp& app : ctx.apps)
    for (const TProcessor& proc : app.processors) {
      const std::string path = app.name + "/" + proc.name;
      out << path << '\t' << ProcStatusText(proc.status) << '\t' << ModeText(proc.ActMode) << '\t'
          << RealToText(proc.KPIPr) << '\n';
      for (const TVar& v : proc.vars) {
        out << path << '/' << v.name;
        for (const char* key : {"role", "ActMode", "varStatus", "ProcValue", "CalcValue", "SSvalue"})
          out << '\t' << GetAttrText(v, key);
        out << '\n';
      }
    }
}

int RunHeadless(const HeadlessRunOptions& opts, std::ostream& out, std::ostream& err) {
  SystemClock wall;
  ManualClock simulated(
      std::chrono::time_point_cast<std::chrono::seconds>(opts.startAt.value_or(wall.now())));
  const Clock& clock = opts.fast ? static_cast<const Clock&>(simulated) : wall;

  StreamNotifier notifier(out, err, opts.trace);
  FixedPrompt prompt(opts.archiveChoice);
  StationSetup setup{clock, notifier, prompt, opts.workDir};
  setup.settings = opts.settings;
  setup.settingsProblems = opts.settingsProblems;
  Station st(std::move(setup));
  TContext& ctx = st.ctx;
  std::ofstream optlog_file;
  std::unique_ptr<StreamOptLog> optlog;
  if (!opts.optLog.empty()) {
    optlog_file.open(opts.optLog, std::ios::binary | std::ios::trunc);
    if (!optlog_file) {
      err << opts.optLog.string() << ": cannot open the optimiser log for writing\n";
      return 1;
    }
    optlog = std::make_unique<StreamOptLog>(optlog_file);
    st.Plant()->optlog = optlog.get();
  }
  // Simulated seconds take no real time: a connect off the tick would land in whichever tick it happened to.
  if (opts.fast && st.Plant()) st.Plant()->ConnectOffTick(false);

  try {
    if (st.Load(opts.project) == 0) {
      err << opts.project.string() << ": the project was given up at the archive comparison\n";
      return 1;
    }
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }

  if (!opts.activate && !AnythingInService(ctx))
    out << "nothing is in service until elements are activated (--activate)\n";
  AutoActivation activation(&st.log, &notifier);
  auto next = std::chrono::steady_clock::now();
  for (long long tick = 0; opts.ticks < 0 || tick < opts.ticks; ++tick) {
    if (opts.stop && opts.stop->load()) break;
    if (opts.fast) {
      simulated.Advance(std::chrono::seconds(1));
    } else {
      next += std::chrono::seconds(1);
      std::this_thread::sleep_until(next);
    }
    if (std::find(opts.refreshAt.begin(), opts.refreshAt.end(), tick + 1) != opts.refreshAt.end()) {
      RequestOpcRefresh(ctx);
      if (opts.activate) activation.AskAgain();
    }
    if (opts.activate) activation.BeforeTick(ctx);
    st.Tick();
    PrintCycles(ctx, tick, clock.now(), out);
  }
  FinishArchiveUpkeep(st);
  PrintRunReport(ctx, out);
  return 0;
}

}  // namespace velmora
