// Benchmark: read and write passes of 100 items over OPC UA on loopback against the node-opcua plant.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/opcua/plant_process.h"
#include "io/opcua_backend.h"
#include "model/ports.h"

namespace {

using namespace velmora;

constexpr int kItems = 100;

// The plant and a connected group of its 100 bench tags, made once for all the benchmarks.
struct BenchPlant {
  testing::PlantProcess plant;
  RecordingNotifier notifier;
  std::shared_ptr<OpcServerObject> server;
  std::shared_ptr<OpcUaGroup> group;
  std::vector<uint32_t> handles;
  std::string error;

  BenchPlant() {
    if (error = testing::NodeMissing(); !error.empty()) return;
    if (!plant.Start(error)) return;
    server = ConnectOpcUaServer(plant.Url(), notifier);
    if (!server) {
      error = notifier.message_list.empty() ? "cannot connect" : notifier.message_list.back();
      return;
    }
    std::shared_ptr<OpcItemMgt> mgt;
    uint32_t group_handle = 0;
    server->AddGroup("Bench", 500, mgt, group_handle);
    group = std::dynamic_pointer_cast<OpcUaGroup>(mgt);
    for (int i = 0; i < kItems; ++i) {
      char tag[32];
      std::snprintf(tag, sizeof tag, "Bench.Tag%03d", i);
      uint32_t handle = 0;
      uint16_t type = 0;
      if (Failed(group->AddItem(tag, handle, type))) {
        error = std::string("cannot add ") + tag;
        return;
      }
      handles.push_back(handle);
    }
  }
};

BenchPlant& Plant() {
  static BenchPlant plant;
  return plant;
}

void BM_OpcUaReadPass(benchmark::State& state) {
  BenchPlant& p = Plant();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  std::vector<OpcItemRead> values;
  std::vector<OpcResult> results;
  for (auto _ : state) {
    p.group->ReadMany(p.handles, values, results);
    benchmark::DoNotOptimize(values.data());
  }
  if (Failed(results.at(0)) || Failed(results.back())) state.SkipWithError("the reads failed");
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_OpcUaReadPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_OpcUaWritePass(benchmark::State& state) {
  BenchPlant& p = Plant();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  // The texts a write pass sends: reals in four significant digits with "," as the mark.
  std::vector<std::string> texts;
  for (int i = 0; i < kItems; ++i) texts.push_back(std::to_string(i) + ",25");
  std::vector<std::string_view> views(texts.begin(), texts.end());
  std::vector<OpcResult> results;
  for (auto _ : state) {
    p.group->WriteMany(p.handles, views, results);
    benchmark::DoNotOptimize(results.data());
  }
  if (Failed(results.at(0)) || Failed(results.back())) state.SkipWithError("the writes failed");
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_OpcUaWritePass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same pass item by item, one round trip each, as the access layer's single-item calls do.
void BM_OpcUaReadItemByItem(benchmark::State& state) {
  BenchPlant& p = Plant();
  if (!p.error.empty()) {
    state.SkipWithError(p.error.c_str());
    return;
  }
  std::string value;
  uint16_t quality = 0;
  for (auto _ : state)
    for (uint32_t h : p.handles) benchmark::DoNotOptimize(p.group->Read(h, value, quality));
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_OpcUaReadItemByItem)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
