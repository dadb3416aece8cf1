// Memory held by a processor: empty, and with 100 variables; reported as counters in bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "model/processor_record.h"

namespace {

std::atomic<long long> g_live_bytes{0};

}  // namespace

// Counts live heap bytes; the size is kept in a header in front of each block.
void* operator new(std::size_t size) {
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  g_live_bytes += static_cast<long long>(size);
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  g_live_bytes -= static_cast<long long>(*block);
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

void Measure(benchmark::State& state, int variables) {
  long long bytes = 0;
  for (auto _ : state) {
    const long long before = g_live_bytes;
    auto proc = std::make_unique<velmora::TProcessor>();
    for (int i = 0; i < variables; ++i) velmora::AddVariable(*proc);
    bytes = g_live_bytes - before;
    benchmark::DoNotOptimize(proc.get());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EmptyProcessor(benchmark::State& state) { Measure(state, 0); }
void BM_ProcessorWith100Variables(benchmark::State& state) { Measure(state, 100); }

BENCHMARK(BM_EmptyProcessor);
BENCHMARK(BM_ProcessorWith100Variables);

}  // namespace
