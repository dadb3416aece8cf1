// The benchmarks' yardstick for archive reads: one read of a whole file in 1 MB blocks.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace velmora {

// Reads the file once per iteration (the page cache holds it after the first); reports its bytes.
inline void ReadWholeFile(benchmark::State& state, const std::string& path, int64_t bytes) {
  std::string block(std::size_t{1} << 20, '\0');
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += n;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace velmora
