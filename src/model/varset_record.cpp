// Variable set membership operations.
#include "model/varset_record.h"

#include <stdexcept>

#include "model/errors.h"

namespace velmora {

void ResizeMembers(TVarSet& set, int count) {
  // The bound is checked before any resize, so a refused count leaves all three lists untouched.
  if (count < 0 || count > kMaxSetMembers)
    throw CapacityError("members of variable set " + set.name, kMaxSetMembers);
  // All three lists get the same count, which keeps the rule that each holds VarN() entries;
  // shrinking drops the members at the end.
  set.VarID.resize(count, 0);
  set.VarOrder.resize(count, 0);
  set.Essential.resize(count, false);
}

void AddMember(TVarSet& set, int32_t var_id, int32_t var_order, bool essential) {
  // The check runs before the first push_back, so a refused member leaves the lists their old,
  // equal length.
  if (set.VarN() >= kMaxSetMembers)
    throw CapacityError("members of variable set " + set.name, kMaxSetMembers);
  set.VarID.push_back(var_id);
  set.VarOrder.push_back(var_order);
  set.Essential.push_back(essential);
}

void RemoveMember(TVarSet& set, int m) {
  // m is 1-based, so member 1 is index 0; VarN() is the length of VarID, which equals the other
  // two lists.
  if (m < 1 || m > set.VarN())
    throw std::out_of_range("variable set " + set.name + " has no member " + std::to_string(m));
  set.VarID.erase(set.VarID.begin() + (m - 1));
  set.VarOrder.erase(set.VarOrder.begin() + (m - 1));
  set.Essential.erase(set.Essential.begin() + (m - 1));
}

}  // namespace velmora
