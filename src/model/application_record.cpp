// Applications: creation, removal, processors, the console's selection and the Order look-ups.
#include "model/application_record.h"

#include "model/coded_values.h"

namespace velmora {

void Select(TContext& ctx, int kind, int app, int proc, int element) {
  // find yields null for a number that names no application; proc 0 means the application itself
  // is selected.
  TApp* a = ctx.apps.find(app);
  if (a == nullptr || proc < 0 || (proc > 0 && !a->processors.valid(proc))) {
    ClearSelection(ctx);
    return;
  }
  ctx.CurApp = app;
  ctx.CurProc = proc;
  ctx.SelKind = kind;
  ctx.SelNumber = element;
  // When proc is 0, CurProcessor keeps its previous value; only a processor number refreshes it.
  if (proc > 0) ctx.CurProcessor = &a->proc(proc);
}

void ClearSelection(TContext& ctx) {
  // All four numbers become 0 and the reference becomes null, so SelectedProcessor then finds
  // nothing.
  ctx.CurApp = ctx.CurProc = ctx.SelKind = ctx.SelNumber = 0;
  ctx.CurProcessor = nullptr;
}

TProcessor* SelectedProcessor(TContext& ctx) {
  // The lookup goes through the numbers, not CurProcessor, so the result always agrees with the
  // current numbers.
  TApp* a = ctx.apps.find(ctx.CurApp);
  return a ? a->processors.find(ctx.CurProc) : nullptr;
}

const TProcessor* SelectedProcessor(const TContext& ctx) {
  const TApp* a = ctx.apps.find(ctx.CurApp);
  return a ? a->processors.find(ctx.CurProc) : nullptr;
}

int CreateApplication(TContext& ctx) {
  auto app = std::make_unique<TApp>();
  // The name uses the count plus one before the append, so it matches the number the new
  // application receives. For example, with 3 applications the new one is "Приложение 4".
  app->name = "Приложение " + std::to_string(ctx.AppN() + 1);
  ctx.apps.Append(std::move(app));
  Select(ctx, kSelApplication, ctx.AppN(), 0, ctx.AppN());
  return ctx.AppN();
}

void RemoveApplication(TContext& ctx, int n) {
  TApp& app = ctx.apps[n];
  // Pointers into n's processors are cleared before Remove, because afterwards they would point at
  // destroyed objects.
  for (auto& proc : app.processors) {
    if (ctx.CurProcessor == &proc) ctx.CurProcessor = nullptr;
    if (ctx.CycleProcessor == &proc) ctx.CycleProcessor = nullptr;
  }
  ctx.apps.Remove(n);
  if (ctx.CurApp == n) {
    ClearSelection(ctx);
  } else if (ctx.CurApp > n) {
    // The same element, one number down; an application node's element number is the application's.
    const int element =
        ctx.SelKind == kSelApplication && ctx.SelNumber > n ? ctx.SelNumber - 1 : ctx.SelNumber;
    // The application number shifts down by one. For example, with CurApp 4, removing 2 selects
    // application 3. Select then re-reads CurProcessor through the new numbers.
    Select(ctx, ctx.SelKind, ctx.CurApp - 1, ctx.CurProc, element);
  }
  // The cycle context is shifted in the same way: it is cleared when it lay inside n and moved
  // down when it lay after n.
  if (ctx.CycleApp == n) {
    ctx.CycleApp = ctx.CycleProc = 0;
    ctx.CycleProcessor = nullptr;
  } else if (ctx.CycleApp > n) {
    --ctx.CycleApp;
  }
}

void RemoveProcessor(TContext& ctx, int a, int p) {
  TApp& app = ctx.apps[a];
  TProcessor& proc = app.proc(p);
  // Both references are cleared before the processor is destroyed.
  if (ctx.CurProcessor == &proc) ctx.CurProcessor = nullptr;
  if (ctx.CycleProcessor == &proc) ctx.CycleProcessor = nullptr;
  app.processors.Remove(p);
  if (ctx.CurApp == a) {
    if (ctx.CurProc == p) {
      // The processor's node or something below it was selected: its application stays selected.
      Select(ctx, kSelApplication, a, 0, a);
    } else if (ctx.CurProc > p) {
      // Only a processor selection uses the processor's number as its element number, so only that
      // kind moves down. For example, with CurProc 5, removing 3 gives 4.
      const int element = ctx.SelKind == kSelProcessor ? ctx.SelNumber - 1 : ctx.SelNumber;
      Select(ctx, ctx.SelKind, a, ctx.CurProc - 1, element);
    }
  }
  if (ctx.CycleApp == a) {
    if (ctx.CycleProc == p) {
      ctx.CycleProc = 0;
      ctx.CycleProcessor = nullptr;
    } else if (ctx.CycleProc > p) {
      --ctx.CycleProc;
    }
  }
}

TProcessor& AddProcessor(TApp& app, int pos) {
  // OrderN only ever grows here, so each processor of an application gets an Order that no earlier
  // one had, even after removals.
  auto& proc = app.processors.Insert(pos, std::make_unique<TProcessor>());
  ++app.OrderN;
  proc.Order = app.OrderN;
  return proc;
}

int32_t ProcOrderByNumber(const TApp& app, int n) {
  const TProcessor* p = app.processors.find(n);
  return p ? p->Order : 0;
}

// Every processor is scanned and the last match is kept. The result is 0 when nothing matches,
// since processor numbers start at 1.
int ProcNumberByOrder(const TApp& app, int32_t order) {
  int found = 0;
  for (int i = 1; i <= app.ProcN(); ++i)
    if (app.proc(i).Order == order) found = i;
  return found;
}

void SetEverythingInactive(TApp& app) {
  // The lambda sets the mode in force and the requested mode together, so no switch is left
  // pending.
  auto off = [](uint8_t& act, uint8_t& req) { act = req = kModeInactive; };
  off(app.ActMode, app.ReqMode);
  for (TProcessor& proc : app.processors) {
    off(proc.ActMode, proc.ReqMode);
    for (TVarSet& set : proc.varsets) off(set.ActMode, set.ReqMode);
    for (TEF& ef : proc.efs) off(ef.ActMode, ef.ReqMode);
    for (TVar& var : proc.vars) off(var.ActMode, var.ReqMode);
  }
}

}  // namespace velmora
