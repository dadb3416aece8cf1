// Applications: creation, removal, processors and their Order look-ups.
#include "model/u1app.h"

namespace velmora {

int CreateApplication(TContext& ctx) {
  auto app = std::make_unique<TApp>();
  // The name's number is the count plus one before appending, matching the new application's
  // number.
  app->name = "Приложение " + std::to_string(ctx.AppN() + 1);
  ctx.apps.Append(std::move(app));
  ctx.CurApp = ctx.AppN();
  return ctx.AppN();
}

void RemoveApplication(TContext& ctx, int n) {
  TApp& app = ctx.apps[n];
  for (auto& proc : app.processors) {
    // Pointers into the removed processors are cleared before Remove, as they would otherwise
    // dangle.
    if (ctx.CurProcessor == &proc) ctx.CurProcessor = nullptr;
    if (ctx.CycleProcessor == &proc) ctx.CycleProcessor = nullptr;
  }
  ctx.apps.Remove(n);
  if (ctx.CurApp == n) {
    ctx.CurApp = 0;
    ctx.CurProc = 0;
    ctx.SelKind = 0;
    ctx.SelNumber = 0;
    ctx.CurProcessor = nullptr;
  } else if (ctx.CurApp > n) {
    --ctx.CurApp;
  }
  if (ctx.CycleApp == n) ctx.CycleApp = 0;
  else if (ctx.CycleApp > n) --ctx.CycleApp;
}

TProcessor& AddProcessor(TApp& app, int pos) {
  auto& proc = app.processors.Insert(pos, std::make_unique<TProcessor>());
  ++app.OrderN;
  // Order comes from the app's counter, not from pos.
  proc.Order = app.OrderN;
  return proc;
}

int32_t ProcOrderByNumber(const TApp& app, int n) {
  const TProcessor* p = app.processors.find(n);
  return p ? p->Order : 0;
}

int ProcNumberByOrder(const TApp& app, int32_t order) {
  int found = 0;
  for (int i = 1; i <= app.ProcN(); ++i)
    if (app.proc(i).Order == order) found = i;
  return found;
}

}  // namespace velmora
