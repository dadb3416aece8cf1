// Variable set record: the members a controller works on, by number and by Order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/element_id.h"

namespace velmora {

struct TProcessor;

inline constexpr int kMaxSetMembers = 100;

struct TVarSet {
  // Members: VarID, VarOrder and Essential always have VarN() entries.
  std::vector<int32_t> VarID;
  std::vector<int32_t> VarOrder;  // authoritative; VarID is rebuilt from it at initialisation
  std::vector<bool> Essential;
  // Members by role, as variable numbers in the processor.
  std::vector<int32_t> CV, MV, DV, POV;

  std::string name = "Набор";
  std::string comment = "Набор переменных";
  TProcessor* processor = nullptr;
  int32_t order = 0;
  uint8_t status = 0;
  uint8_t ActMode = 0;
  uint8_t ReqMode = 0;
  double KPIVS = 0;
  uint8_t VSEssential = 0;
  ElementId id;  // run-time identity, not saved

  int VarN() const { return static_cast<int>(VarID.size()); }
  int CVN() const { return static_cast<int>(CV.size()); }
  int MVN() const { return static_cast<int>(MV.size()); }
  int DVN() const { return static_cast<int>(DV.size()); }
  int POVN() const { return static_cast<int>(POV.size()); }
};

// Sets the number of members (0..100), keeping the three member lists the same length;
// new entries are 0 / not essential. Refused with CapacityError above 100.
void ResizeMembers(TVarSet& set, int count);

// Appends a member; refused with CapacityError when the set holds 100 members.
void AddMember(TVarSet& set, int32_t var_id, int32_t var_order, bool essential = false);

// Removes member m (1-based) from the three member lists.
void RemoveMember(TVarSet& set, int m);

}  // namespace velmora
