// Processor operations: adding elements, look-ups by number, Order and name, initialisation.
#include "model/processor_record.h"

#include <stdexcept>

#include "model/coded_values.h"
#include "model/errors.h"
#include "model/text_codec.h"

namespace velmora {
namespace {

// Builds and maintains a processor record and its element lists. SetCount and InsertAt apply the
// capacity and 1-based position rules to the plain vectors: links, watchdog links, servers and
// table columns. The pointer-owning lists use their own Insert and then get their processor
// back-pointer set. Variables are found by number, by stable Order or by name. Sets refer to
// variables by Order. InitProcessorRecords turns those Orders into current numbers and role lists,
// and rebinds every back-pointer to this processor.
template <class T>
void SetCount(std::vector<T>& items, int count, int capacity, const std::string& what) {
  if (count < 0 || count > capacity) throw CapacityError(what, capacity);
  items.resize(static_cast<std::size_t>(count));
}

template <class T>
T& InsertAt(std::vector<T>& items, int pos, int capacity, const std::string& what) {
  // Capacity is checked before the position, so a full list always reports CapacityError. A
  // position of size+1 appends.
  if (static_cast<int>(items.size()) >= capacity) throw CapacityError(what, capacity);
  if (pos < 1 || pos > static_cast<int>(items.size()) + 1)
    throw std::out_of_range(what + ": position " + std::to_string(pos) + " is outside 1.." +
                            std::to_string(items.size() + 1));
  // The returned reference lasts only until the vector next grows.
  return *items.insert(items.begin() + (pos - 1), T{});
}

}  // namespace

// The parts keep pointers back to this processor, so these must be set again whenever the record
// lives at a new address.
TProcessor::TProcessor() {
  self = this;
  archive.p = this;
  trends.p = this;
  for (auto& page : trends.pages) page.p = this;
}

TProcessor::~TProcessor() = default;

int AddVariable(TProcessor& proc) {
  if (proc.vars.full()) throw CapacityError("variables", kMaxVariables);
  auto var = std::make_unique<TVar>();
  InitVarDefaults(*var);
  // The name comes from the current count, but Order comes from the running PVOrderN, which
  // RemoveVariable never lowers. With three variables and one removed, the next one is named
  // "Var3" and gets Order 4, so names can repeat while Orders are not reused.
  var->name = "Var" + std::to_string(proc.PVN() + 1);
  var->Order = proc.PVOrderN + 1;
  proc.vars.Append(std::move(var));
  ++proc.PVOrderN;
  return proc.PVN();
}

void RemoveVariable(TProcessor& proc, int n) { proc.vars.Remove(n); }

TVarSet& AddVarSet(TProcessor& proc, int pos) {
  auto& set = proc.varsets.Insert(pos, std::make_unique<TVarSet>());
  set.processor = &proc;
  return set;
}

TEF& AddEF(TProcessor& proc, int pos) {
  auto& ef = proc.efs.Insert(pos, std::make_unique<TEF>());
  ef.processor = &proc;
  return ef;
}

TTuning& AddModel(TProcessor& proc, int pos) {
  auto& model = proc.models.Insert(pos, std::make_unique<TTuning>());
  model.processor = &proc;
  return model;
}

TWDLink& AddWDLink(TProcessor& proc, int pos) {
  return InsertAt(proc.wdlinks, pos, kMaxWDLinks, "MV watchdog links");
}

TVarLink& AddLink(TProcessor& proc, int pos) { return InsertAt(proc.links, pos, kMaxLinks, "links"); }

TServerEntry& AddServer(TProcessor& proc, int pos) {
  return InsertAt(proc.servers, pos, kMaxServers, "OPC server entries");
}

void SetLinkCount(TProcessor& proc, int count) { SetCount(proc.links, count, kMaxLinks, "links"); }
void SetWDLinkCount(TProcessor& proc, int count) {
  SetCount(proc.wdlinks, count, kMaxWDLinks, "MV watchdog links");
}
void SetServerCount(TProcessor& proc, int count) {
  SetCount(proc.servers, count, kMaxServers, "OPC server entries");
}
void SetXLSColumnCount(TProcessor& proc, int count) {
  SetCount(proc.XLSID, count, kMaxXLSColumns, "table-import columns");
  proc.XLStablI.resize(proc.XLSID.size());
  proc.XLSOrder.resize(proc.XLSID.size());
}

int32_t VarOrderByNumber(const TProcessor& proc, int n) {
  const TVar* v = proc.vars.find(n);
  return v ? v->Order : 0;
}

int VarNumberByOrder(const TProcessor& proc, int32_t order) {
  int found = 0;
  // The scan does not stop early, so the last match wins. It returns 0 when no variable has the
  // Order.
  for (int i = 1; i <= proc.PVN(); ++i)
    if (proc.var(i).Order == order) found = i;
  return found;
}

int VarNumberByName(const TProcessor& proc, std::string_view name) {
  if (name.empty()) return 0;
  // Both sides are cut to 30 characters before comparing, so names that differ only after their
  // 30th character match.
  const std::string wanted = CutUtf8(name, 30);
  int found = 0;
  for (int i = 1; i <= proc.PVN(); ++i)
    if (CutUtf8(proc.var(i).name, 30) == wanted) found = i;
  return found;
}

int32_t VarOrderByName(const TProcessor& proc, std::string_view name) {
  return VarOrderByNumber(proc, VarNumberByName(proc, name));
}

void SetCalcValue(TProcessor& proc, int n, double value) {
  // A number that finds no variable is ignored. GetCorrValue gives 0 for one.
  if (TVar* v = proc.vars.find(n)) v->CalcValue = value;
}

double GetCorrValue(const TProcessor& proc, int n) {
  const TVar* v = proc.vars.find(n);
  return v ? v->CorrValue : 0;
}

void InitProcessorRecords(TProcessor& proc) {
  proc.self = &proc;
  // When no set is selected but sets exist, set 1 becomes the selected one.
  if (proc.VSID == 0 && proc.VSN() > 0) {
    proc.VSID = 1;
    proc.VSOrder = proc.varsets[1].order;
  }
  for (auto& set : proc.varsets) {
    set.processor = &proc;
    // The role lists are cleared first, so calling this again rebuilds them and does not add
    // duplicates.
    set.CV.clear();
    set.MV.clear();
    set.DV.clear();
    set.POV.clear();
    for (int m = 0; m < set.VarN(); ++m) {
      const int n = VarNumberByOrder(proc, set.VarOrder[m]);
      set.VarID[m] = n;
      if (n == 0) continue;  // a member whose variable is gone takes no role
      switch (proc.var(n).role) {
        case kPOV:
          set.POV.push_back(n);
          break;
        case kCV:
          set.CV.push_back(n);
          break;
        case kMV:
          set.MV.push_back(n);
          break;
        default:
          // Every role other than POV, CV and MV is filed as a DV.
          set.DV.push_back(n);
          break;
      }
    }
  }
  for (auto& ef : proc.efs) ef.processor = &proc;
  for (auto& model : proc.models) model.processor = &proc;
}

}  // namespace velmora
