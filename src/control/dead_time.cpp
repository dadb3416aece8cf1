// Dead-time line: slot count and decimation from tau/T, and the ring step.
#include "control/dead_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {
namespace {

// Nearest integer, halves to even (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double x) {
  const double f = std::floor(x);
  const double rest = x - f;
  if (rest < 0.5) return f;
  if (rest > 0.5) return f + 1;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

}  // namespace

bool SetUpDeadTime(TDeadTime& line, double tau, double T, double fill) {
  if (tau < 0) return true;
  const double steps = tau / T;
  if (!std::isfinite(steps)) return false;
  // Adding 0.5 before rounding pushes a fractional step count upward. For example, tau 23 at T 10
  // gives 2.3, then 2.8, then 3 slots.
  const double n = RoundHalfEven(steps + 0.5);
  double slots = n, decimation = 1;
  // Past the slot cap (1000, as the header states) each slot holds several steps. For example,
  // steps 2500 gives decimation RoundHalfEven(3.0) = 3 and slots RoundHalfEven(833.3) = 833, about
  // 2500 steps of delay in all.
  if (n > kMaxDeadTimeSlots) {
    constexpr double kMaxDecimation = std::numeric_limits<std::int32_t>::max();
    decimation = std::min(RoundHalfEven(steps / kMaxDeadTimeSlots + 0.5), kMaxDecimation);
    slots = std::min(RoundHalfEven(steps / decimation), static_cast<double>(kMaxDeadTimeSlots));
  }
  line.tau = tau;
  line.slots = static_cast<std::int32_t>(slots);
  line.decimation = static_cast<std::int32_t>(decimation);
  // Position and counter are 1-based. The ring restarts with no history, every slot holding fill.
  line.position = 1;
  line.counter = 1;
  line.line.assign(static_cast<std::size_t>(line.slots), fill);
  return true;
}

double StepDeadTime(TDeadTime& line, double v) {
  // A ring that is too short, or a vector smaller than slots, passes v straight through instead of
  // indexing past the vector.
  if (line.slots < 2 || line.line.size() < static_cast<std::size_t>(line.slots)) return v;
  if (line.position < 1 || line.position > line.slots) line.position = 1;
  double& slot = line.line[static_cast<std::size_t>(line.position) - 1];
  const double out = slot;
  // The slot under position is read before it is written, so its old value leaves first. Only
  // every decimation-th call stores v and moves position, wrapping from slots back to 1, so a
  // value returns after about slots times decimation calls.
  if (line.counter < line.decimation) {
    ++line.counter;
  } else {
    slot = v;
    line.position = line.position % line.slots + 1;
    line.counter = 1;
  }
  return out;
}

void FillDeadTime(TDeadTime& line, double v) { std::fill(line.line.begin(), line.line.end(), v); }

}  // namespace velmora
