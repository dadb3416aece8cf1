// Work on a chart's curves shared among the machine's cores: a page of long curves is prepared and
// its pixel columns are worked out in about the time of its share, as the archive load is.
#pragma once

#include <cstddef>
#include <functional>

namespace velmora::console {

// Runs work(i) for every i in [0, count), each exactly once, in contiguous shares of about equal
// weight (weight(i), e.g. a curve's points) on up to a few threads, the caller's among them. All
// on the caller when the whole weight is under `min_weight` or no thread can be had. Returns when
// all is done; the first exception a share threw is thrown again here.
void ShareOut(std::size_t count, const std::function<std::size_t(std::size_t)>& weight, std::size_t min_weight,
              const std::function<void(std::size_t)>& work);

}  // namespace velmora::console
