// Processor record (one controller) and the operations on its collections.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"
#include "model/controller_model_record.h"
#include "model/economic_function_record.h"
#include "model/element_id.h"
#include "model/history_records.h"
#include "model/link_records.h"
#include "model/move_plan_record.h"
#include "model/trend_records.h"
#include "model/variable_record.h"
#include "model/varset_record.h"

namespace velmora {

inline constexpr int kMaxVariables = 100;
inline constexpr int kMaxVarSets = 20;
inline constexpr int kMaxEFs = 100;
inline constexpr int kMaxModels = 10;
inline constexpr int kMaxServers = 10;
inline constexpr int kMaxLinks = 100;
inline constexpr int kMaxWDLinks = 30;
inline constexpr int kMaxXLSColumns = 100;

// Run-time objects a processor owns on behalf of the process I/O (OPC connections).
struct ProcessorRuntime {
  virtual ~ProcessorRuntime() = default;
};

struct TProcessor {
  TProcessor();
  ~TProcessor();
  TProcessor(const TProcessor&) = delete;
  TProcessor& operator=(const TProcessor&) = delete;

  std::string name = "Процессор";
  std::string comment;
  uint8_t status = 0;
  int32_t Order = 0;
  uint8_t ActMode = 0;
  uint8_t ReqMode = 0;
  double ProcPeriod = 1;        // minutes
  int32_t ProcPeriodSteps = 1;  // ticks
  Collection<TEF> efs{"economic functions", kMaxEFs};
  Collection<TVarSet> varsets{"variable sets", kMaxVarSets};
  Collection<TTuning> models{"models", kMaxModels};
  Collection<TVar> vars{"variables", kMaxVariables};
  int32_t PVOrderN = 0;
  TProcessor* self = nullptr;
  bool InitInnoToZero = false;
  double VesCV = 10;
  double Penalty = 15;
  double KPIPr = 0;
  bool ReCalcOn = false;
  std::unique_ptr<ProcessorRuntime> opc;  // OPC connections, built by the process I/O
  std::vector<TServerEntry> servers;      // 1..ServerN() at servers[0..]
  std::vector<TVarLink> links;            // 1..LinkN()
  std::vector<TWDLink> wdlinks;           // 1..WDNum()
  bool OPCmode = false;
  bool OPCrefresh = true;
  std::string IsAliveTag;
  std::string ItIsAliveTag;
  int32_t isAlive = 0;
  int32_t heIsAlive = 0;
  double AliveTime = 0;
  int32_t WDServerID = 0;
  // Table-import settings.
  std::string XLSfileName;
  bool HasXLSfile = false;
  bool XLSworking = false;
  int32_t XLSrows = 0;
  int32_t XLScols = 0;
  int32_t XLStitlerow = 0;
  int32_t XLSDataRow = 0;
  std::vector<int32_t> XLSID, XLStablI, XLSOrder;  // XLSvarColN() entries each
  uint8_t ControlMode = 0;
  // The optimiser's first-run mark: set for a new processor and by the console's changes to an
  // economic function's direction, use flag or activity; cleared when a search writes its plan.
  bool OptFirstRun = true;
  // Settings of the dynamic move plan (ControlMode 3): the horizon in cycles (0: from the model's
  // slowest cell), the number of move blocks, and the move suppression of the MVs named by Order
  // (PlanMoveOrder[i] has PlanMoveWeight[i]; an MV not named has kDefaultMoveSuppression).
  int32_t PlanHorizon = 0;
  int32_t PlanBlocks = kDefaultPlanBlocks;
  std::vector<int32_t> PlanMoveOrder;
  std::vector<double> PlanMoveWeight;
  TMovePlan plan;                                // run-time, not saved
  std::unique_ptr<ProcessorRuntime> planSolver;  // the move plan's solver kept between cycles
  int32_t VSID = 0;
  int32_t VSOrder = 0;
  int32_t MVindex = 0, CVindex = 0, DVindex = 0, POVindex = 0;
  int32_t CurVSID = 0, CurMVN = 0, CurCVN = 0, CurDVN = 0, CurPOVN = 0;
  TTimeDiag diag = ProcessorTimeDiag();
  int32_t StepCountdown = 1;
  TProcArchive archive;
  bool OpcBuilt = false;
  bool OpcRefreshRequest = true;
  TTrends trends;
  ElementId id;  // run-time identity, not saved

  int PVN() const { return vars.size(); }
  int VSN() const { return varsets.size(); }
  int EFN() const { return efs.size(); }
  int TunN() const { return models.size(); }
  int ServerN() const { return static_cast<int>(servers.size()); }
  int LinkN() const { return static_cast<int>(links.size()); }
  int WDNum() const { return static_cast<int>(wdlinks.size()); }
  int XLSvarColN() const { return static_cast<int>(XLSID.size()); }
  int PlanMoveN() const { return static_cast<int>(PlanMoveOrder.size()); }

  TVar& var(int n) { return vars[n]; }
  const TVar& var(int n) const { return vars[n]; }
};

// Adds a variable with every catalogue default, named "Var" + its number and given the next Order.
// Returns its number. Refused with CapacityError when the processor holds 100 variables.
int AddVariable(TProcessor& proc);
// Removes variable n (the numbers after it move down by one).
void RemoveVariable(TProcessor& proc, int n);

// Add an element at position pos (1..count+1) with its defaults and the back reference.
TVarSet& AddVarSet(TProcessor& proc, int pos);
TEF& AddEF(TProcessor& proc, int pos);
TTuning& AddModel(TProcessor& proc, int pos);
TWDLink& AddWDLink(TProcessor& proc, int pos);
TVarLink& AddLink(TProcessor& proc, int pos);
TServerEntry& AddServer(TProcessor& proc, int pos);

// Sets the number of links / watchdog links / servers / import columns in use; new entries take
// their defaults. Refused with CapacityError past the capacity.
void SetLinkCount(TProcessor& proc, int count);
void SetWDLinkCount(TProcessor& proc, int count);
void SetServerCount(TProcessor& proc, int count);
void SetXLSColumnCount(TProcessor& proc, int count);

// Look-ups inside a processor (0 when absent; when several match, the last).
int32_t VarOrderByNumber(const TProcessor& proc, int n);
int VarNumberByOrder(const TProcessor& proc, int32_t order);
int VarNumberByName(const TProcessor& proc, std::string_view name);
int32_t VarOrderByName(const TProcessor& proc, std::string_view name);

// CalcValue of variable n is set and CorrValue read; an n outside 1..PVN is ignored / gives 0.
void SetCalcValue(TProcessor& proc, int n, double value);
double GetCorrValue(const TProcessor& proc, int n);

// Stores the self reference, selects set 1 when none is chosen, and rebuilds every set's member
// numbers from their Orders and its role lists from the members' current roles.
// Checking the economic functions and configuring the models is done by the caller (engine).
void InitProcessorRecords(TProcessor& proc);

}  // namespace velmora
