// Curves' work shared among cores.
#include "console/parallel_work.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora::console {
namespace {

constexpr unsigned kMaxThreads = 4;

}  // namespace

void ShareOut(std::size_t count, const std::function<std::size_t(std::size_t)>& weight, std::size_t min_weight,
              const std::function<void(std::size_t)>& work) {
  std::vector<std::size_t> weights(count);
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) total += weights[i] = weight(i);
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  const std::size_t parts = std::min<std::size_t>(cores, count);
  if (parts < 2 || total < min_weight) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // Share k ends where the running weight first reaches k/parts of the total.
  std::vector<std::size_t> ends;
  std::size_t sum = 0;
  for (std::size_t i = 0; i < count && ends.size() + 1 < parts; ++i) {
    sum += weights[i];
    if (sum * parts >= total * (ends.size() + 1)) ends.push_back(i + 1);
  }
  ends.push_back(count);
  std::vector<std::exception_ptr> errors(ends.size());
  const auto run = [&](std::size_t share) {
    try {
      for (std::size_t i = share == 0 ? 0 : ends[share - 1]; i < ends[share]; ++i) work(i);
    } catch (...) {
      errors[share] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t share = 1; share < ends.size(); ++share) {
    if (ends[share] == ends[share - 1]) continue;  // nothing left for it
    try {
      threads.emplace_back(run, share);
    } catch (const std::system_error&) {
      run(share);  // no thread to be had: this share here, in turn
    }
  }
  run(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

}  // namespace velmora::console
