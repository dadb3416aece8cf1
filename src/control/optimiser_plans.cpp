// Optimiser plans: the MV and CV lists and their subsets in the order the search tries them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <queue>

#include "control/optimiser.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// Lists up to this size give every subset (2^6 - 1 = 63 rows); longer ones are cut to kMaxPlans.
constexpr int kFullEnumeration = 6;
constexpr int kMaxListBits = 128;

// Subset of list positions as a bit set; compared as the plan number m (bit k = member k).
struct Mask {
  std::array<uint64_t, kMaxListBits / 64> w{};
  void Set(int k) { w[k / 64] |= uint64_t{1} << (k % 64); }
  void Reset(int k) { w[k / 64] &= ~(uint64_t{1} << (k % 64)); }
  bool Test(int k) const { return (w[k / 64] >> (k % 64)) & 1; }
  bool Less(const Mask& o) const {
    for (int i = static_cast<int>(w.size()) - 1; i >= 0; --i)
      if (w[i] != o.w[i]) return w[i] < o.w[i];
    return false;
  }
};

OptPlan PlanOf(const std::vector<int>& list, const std::vector<double>& weight, const Mask& mask,
               bool complement) {
  OptPlan plan;
  for (int k = 0; k < static_cast<int>(list.size()); ++k)
    if (mask.Test(k) != complement) {
      plan.members.push_back(list[k]);
      plan.weight += weight[k];
    }
  return plan;
}

// Every subset m = 1 .. 2^n - 1, then the exchange sort of the plan tables.
std::vector<OptPlan> AllSubsets(const std::vector<int>& list, const std::vector<double>& weight,
                                bool heaviest_first) {
  const int n = static_cast<int>(list.size());
  std::vector<OptPlan> plans;
  for (uint32_t m = 1; m < (uint32_t{1} << n); ++m) {
    Mask mask;
    for (int k = 0; k < n; ++k)
      if ((m >> k) & 1) mask.Set(k);
    plans.push_back(PlanOf(list, weight, mask, false));
  }
  const int count = static_cast<int>(plans.size());
  for (int p = 0; p + 1 < count; ++p)
    for (int i = p + 1; i < count; ++i) {
      const bool swap =
          heaviest_first ? plans[p].weight < plans[i].weight : plans[i].weight < plans[p].weight;
      if (swap) std::swap(plans[p], plans[i]);
    }
  return plans;
}

// The `count` lightest non-empty subsets, by weight and then by plan number m. Best-first over a
// tree in which every subset's parent is lighter or, at equal weight, has a lower m: members are
// taken in ascending weight (list order among equals); a child adds the next member or replaces
// the last one by the next.
std::vector<Mask> LightestSubsets(const std::vector<double>& weight, int count) {
  const int n = static_cast<int>(weight.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight[a] < weight[b]; });

  struct Node {
    double sum;
    Mask mask;
    int last;  // position in `order` of the last member taken
  };
  auto later = [](const Node& a, const Node& b) {
    if (a.sum != b.sum) return a.sum > b.sum;
    return b.mask.Less(a.mask);
  };
  std::priority_queue<Node, std::vector<Node>, decltype(later)> queue(later);
  Node root{weight[order[0]], {}, 0};
  root.mask.Set(order[0]);
  queue.push(root);
  std::vector<Mask> out;
  while (!queue.empty() && static_cast<int>(out.size()) < count) {
    const Node node = queue.top();
    queue.pop();
    out.push_back(node.mask);
    if (node.last + 1 >= n) continue;
    const int next = order[node.last + 1];
    Node add = node;
    add.mask.Set(next);
    add.sum += weight[next];
    add.last = node.last + 1;
    queue.push(add);
    Node replace = add;
    replace.mask.Reset(order[node.last]);
    replace.sum -= weight[order[node.last]];
    queue.push(replace);
  }
  return out;
}

}  // namespace

std::vector<OptPlan> MakePlans(const std::vector<int>& list, const std::vector<int>& prior,
                               bool heaviest_first) {
  const int n = static_cast<int>(list.size());
  if (n == 0) return {};
  std::vector<double> weight(n);
  for (int k = 0; k < n; ++k) weight[k] = PriorWeight(prior[list[k]]);
  if (n <= kFullEnumeration) return AllSubsets(list, weight, heaviest_first);

  // More subsets than rows: the full list keeps its place (last MV plan, first CV plan) and the
  // other rows hold the subsets the search tries first. The heaviest proper subsets are the
  // complements of the lightest non-empty ones.
  Mask full;
  for (int k = 0; k < n; ++k) full.Set(k);
  std::vector<OptPlan> plans;
  if (heaviest_first) plans.push_back(PlanOf(list, weight, full, false));
  for (const Mask& mask : LightestSubsets(weight, kMaxPlans - 1))
    plans.push_back(PlanOf(list, weight, mask, heaviest_first));
  if (!heaviest_first) plans.push_back(PlanOf(list, weight, full, false));
  return plans;
}

void BuildPlans(OptProblem& p, const TProcessor& proc) {
  p.MVList.clear();
  p.CVList.clear();
  for (int i = 1; i <= p.N; ++i) {
    if (p.InCalc[i] == 1 && p.Ctrl[i] == 1) p.MVList.push_back(i);
    const TVar& v = proc.var(i);
    if (p.InCalc[i] == 1 && v.ActMode != kModeInactive && v.role == kCV && p.OptMode[i] != kPushNone &&
        v.io == kKindB) {
      p.CVList.push_back(i);
      p.CtrlCV[i] = 1;
    }
  }
  p.PlanMV = MakePlans(p.MVList, p.Prior, false);
  p.PlanCV = MakePlans(p.CVList, p.Prior, true);
}

}  // namespace velmora
