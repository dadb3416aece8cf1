// Opening and saving project files in the running station.
#include "engine/project_loading.h"

#include <cmath>
#include <limits>

#include "engine/archive_upkeep.h"
#include "engine/audit.h"
#include "engine/tick.h"
#include "history/project_archives.h"
#include "model/coded_values.h"
#include "model/text_codec.h"
#include "trends/project_trends.h"

namespace velmora {
namespace {

// The trend reload of a load or a move: the processor takes the station's live window, and only the
// archive rows inside it are read.
TrendsReload LiveWindowReload(const Station& st) {
  return [&st](TProcessor& proc, TUserLog& log) {
    proc.trends.liveWindow = st.liveWindow;
    ReloadProcessorTrendsFrom(proc, log, LocalCivilSeconds(st.clock.now() - st.liveWindow));
  };
}

// The selection and cycle context, kept so that a refused load leaves them as they were.
struct ContextSnapshot {
  int CurApp, CurProc, SelKind, SelNumber, CycleApp, CycleProc;
  TProcessor* CurProcessor;
  TProcessor* CycleProcessor;

  explicit ContextSnapshot(const TContext& c)
      : CurApp(c.CurApp),
        CurProc(c.CurProc),
        SelKind(c.SelKind),
        SelNumber(c.SelNumber),
        CycleApp(c.CycleApp),
        CycleProc(c.CycleProc),
        CurProcessor(c.CurProcessor),
        CycleProcessor(c.CycleProcessor) {}
  void Restore(TContext& c) const {
    c.CurApp = CurApp;
    c.CurProc = CurProc;
    c.SelKind = SelKind;
    c.SelNumber = SelNumber;
    c.CycleApp = CycleApp;
    c.CycleProc = CycleProc;
    c.CurProcessor = CurProcessor;
    c.CycleProcessor = CycleProcessor;
  }
};

// Holds the first-calculation flag off while it lives and sets it again afterwards.
struct FirstCalcHeldOff {
  bool& flag;
  explicit FirstCalcHeldOff(bool& f) : flag(f) { flag = false; }
  ~FirstCalcHeldOff() { flag = true; }
};

// What reading leaves to the station: OPC off, no table import running, innovations cleared on a plant.
void AfterRead(TApp& app) {
  for (TProcessor& proc : app.processors) {
    proc.OPCmode = false;
    proc.XLSworking = false;
    if (!app.SimMode) proc.InitInnoToZero = true;
  }
  app.ActMode = app.ReqMode = kModeInactive;
}

// The steps of opening that follow the read, with the application already in the context.
bool Prepare(Station& st, int n, const std::filesystem::path& file, const ProjectFileOptions& opts) {
  TContext& ctx = st.ctx;
  TApp& app = ctx.apps[n];
  TProcessor* first = app.processors.find(1);
  // The new application is current with its node selected; processor 1 is the console's and the cycle's.
  Select(ctx, kSelApplication, n, first ? 1 : 0, n);
  ctx.CycleProc = first ? 1 : 0;
  ctx.CycleProcessor = first;
  for (TProcessor& proc : app.processors) {
    proc.opc.reset();
    proc.OpcBuilt = false;
  }
  app.NeedsInit = true;
  {
    FirstCalcHeldOff held(ctx.FirstCalc);
    InitialiseApplication(st, app);
  }
  if (first) ResetProcessorToInitial(st, *first);
  app.status = 0;
  SetEverythingInactive(app);
  app.FilePath = file.string();

  // Data directory, archives compared with their processors, the audit entries of the load and the
  // trend pages reloaded from the archives.
  if (!PrepareProjectArchives(ctx, app, DataDirectory(file, opts.workDir), st.prompt, st.log,
                              LiveWindowReload(st)))
    return false;
  StartArchiveUpkeep(st, app);

  app.NeedsInit = true;
  for (TProcessor& proc : app.processors)
    proc.ProcPeriodSteps = proc.StepCountdown = PeriodSteps(proc.ProcPeriod);
  return true;
}

TApp& AppToSave(Station& st, int n) {
  TApp* app = st.ctx.apps.find(n);
  if (!app) throw ProjectFileError("", 0, "cannot save: there is no application " + std::to_string(n));
  return *app;
}

}  // namespace

bool IsProjectFileName(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const std::size_t dot = name.find('.');
  return dot != std::string::npos && LowerAscii(name.substr(dot)) == ".flt";
}

std::string DataDirName(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  return SafeFileName(name.substr(0, name.find('.')));
}

std::filesystem::path DataDirectory(const std::filesystem::path& file,
                                    const std::filesystem::path& work_dir) {
  return work_dir / "data" / DataDirName(file);
}

std::filesystem::path SaveAsName(const std::filesystem::path& chosen) {
  const std::string name = chosen.string();
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".flt") == 0) return chosen;
  return std::filesystem::path(name + ".flt");
}

int32_t PeriodSteps(double minutes) {
  const double steps = std::nearbyint(60.0 * minutes);  // the default rounding sends halves to even
  if (!(steps >= 1)) return 1;
  if (steps >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(steps);
}

int LoadApplication(Station& st, const std::filesystem::path& file, const ProjectFileOptions& opts) {
  TContext& ctx = st.ctx;
  if (!IsProjectFileName(file)) throw ProjectFileError(file.string(), 0, std::string(kWrongFileType));
  if (ctx.apps.full())
    throw ProjectFileError(
        file.string(), 0,
        "cannot open: " + std::to_string(kMaxApplications) + " applications are open already");

  std::vector<ProjectFileWarning> warnings;
  std::unique_ptr<TApp> read = ReadProjectFile(file, opts.hooks, &warnings);
  AfterRead(*read);

  const ContextSnapshot before(ctx);
  ctx.apps.Append(std::move(read));
  const int n = ctx.AppN();
  bool kept = false;
  try {
    kept = Prepare(st, n, file, opts);
  } catch (...) {
    RemoveApplication(ctx, n);
    before.Restore(ctx);
    throw;
  }
  if (!kept) {
    RemoveApplication(ctx, n);
    before.Restore(ctx);
    return 0;
  }
  for (const ProjectFileWarning& w : warnings) st.notifier.MessageList(w.Text());
  return n;
}

void SaveApplication(Station& st, int n, const ProjectFileOptions& opts) {
  TApp& app = AppToSave(st, n);
  if (app.FilePath.empty())
    throw ProjectFileError(app.name, 0, "cannot save: the application has no file yet; save it under a name");
  WriteProjectFile(app, app.FilePath, opts.hooks);
  Audit(st, [&] { st.log.LogApplicationEvent(log_event::AppSave, app.name); });
}

std::filesystem::path SaveApplicationAs(Station& st, int n, const std::filesystem::path& chosen,
                                        const ProjectFileOptions& opts) {
  TApp& app = AppToSave(st, n);
  const std::filesystem::path path = SaveAsName(chosen);
  WriteProjectFile(app, path, opts.hooks);
  const std::string old_path = app.FilePath;
  app.FilePath = path.string();
  // Archives live in the data directory, so they move when it changes; a new path that keeps the
  // directory leaves them where they are (copying a file onto itself would destroy it).
  const auto new_dir = DataDirectory(path, opts.workDir);
  if (old_path.empty() ||
      DataDirectory(old_path, opts.workDir).lexically_normal() != new_dir.lexically_normal()) {
    MoveProjectArchives(app, new_dir, st.log, LiveWindowReload(st));
    StartArchiveUpkeep(st, app);
  }
  Audit(st, [&] { st.log.LogApplicationEvent(log_event::AppSave, app.name); });
  return path;
}

}  // namespace velmora
