// Cost of the OPC read and write passes of a processor with 100 attribute items on the plant simulator.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <memory>
#include <string>

#include "io/opc_backends.h"
#include "io/opc_objects.h"
#include "io/opc_passes.h"
#include "io/sim_backend.h"
#include "io/sim_plant_file.h"
#include "model/application_record.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// Drops every line, as a console with its trace switched off would.
class QuietNotifier final : public Notifier {
 public:
  void Message(std::string_view) override {}
  void MessageList(std::string_view) override {}
  void Trace(std::string_view) override {}
};

// One processor, one "sim:unit" server, `reads` read links and `writes` write links to tags of their own;
// each tag of a read link responds to one written tag, so the plant has work every step.
struct Setup {
  Setup(int reads, int writes) {
    std::string text = "*=plant\nseed=3\n";
    for (int i = 0; i < reads + writes; ++i) text += fmt::format("*=tag\nname=T{}\nvalue=1\nnoise=0,1\n", i);
    for (int i = 0; i < reads && writes > 0; ++i)
      text += fmt::format("*=response\nfrom=T{}\nto=T{}\ngain=0,5\ntau=30\ndead=5\n", reads + i % writes, i);
    plants.Put(SimPlantPath("sim:unit", "."), std::make_shared<SimPlant>(ParsePlantText(text, "bench"), clock.now()));
    CreateApplication(ctx);
    proc = &AddProcessor(ctx.apps[1], 1);
    TServerEntry& s = AddServer(*proc, 1);
    s.name = "sim:unit";
    s.alias = "Unit";
    for (int i = 0; i < reads + writes; ++i) {
      const int v = AddVariable(*proc);
      TVar& var = proc->var(v);
      var.role = i < reads ? kCV : kMV;
      var.ActMode = var.ReqMode = kModeActive;
      var.ProcValue = 1.2345 + i;
      TVarLink& l = AddLink(*proc, proc->LinkN() + 1);
      l.VarID = v;
      l.ServerID = 1;
      l.Tag = fmt::format("T{}", i);
      l.LinkDir = i < reads ? kLinkReadTag : kLinkWriteTag;
    }
    RefreshOpc(*proc, env);
  }

  ManualClock clock{TimePoint{} + std::chrono::hours(24 * 365 * 30)};
  QuietNotifier notifier;
  SimPlantCache plants;
  BackendOpcAccess access{OpcBackendContext{clock, notifier, plants, "."}};
  OpcEnv env{access, notifier};
  TContext ctx;
  TProcessor* proc = nullptr;
};

// One cycle's passes; the clock moves one second per pass, so the plant steps once each time.
void Passes(benchmark::State& state, int reads, int writes) {
  Setup s(reads, writes);
  TOpcGroup& group = OpcServer(*s.proc, 1)->Group;
  if (group.ItemN() != reads + writes) state.SkipWithError("items missing");
  for (auto _ : state) {
    s.clock.Advance(std::chrono::seconds(1));
    if (reads > 0) ReadGroup(*s.proc, group, s.env);
    if (writes > 0) WriteGroup(*s.proc, group, s.env);
  }
  state.counters["items"] = reads + writes;
}

void BM_ReadAndWritePass_50_50(benchmark::State& state) { Passes(state, 50, 50); }
void BM_ReadPass_100(benchmark::State& state) { Passes(state, 100, 0); }
void BM_WritePass_100(benchmark::State& state) { Passes(state, 0, 100); }
BENCHMARK(BM_ReadAndWritePass_50_50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadPass_100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WritePass_100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
