// Mode switching rules of applications, processors, variable sets, economic functions and variables.
#include "engine/mode_switching.h"

#include "engine/model_links.h"
#include "model/coded_values.h"

namespace velmora {
namespace {

// Short aliases of the three mode codes. NormalMode folds any code above 2 into the Active one, so
// the Active case is usually reached through a default branch.
constexpr uint8_t kA = kModeActive;
constexpr uint8_t kI = kModeInactive;
constexpr uint8_t kS = kModeStandby;

// Sets the mode in force and the request together, so ModesDiffer is false afterwards and the
// element is not switched again on the next pass.
template <class T>
void SetModes(T& x, uint8_t mode) {
  x.ActMode = mode;
  x.ReqMode = mode;
}

template <class T>
bool ModesDiffer(const T& x) {
  return x.ActMode != x.ReqMode;
}

// Maps a mode to one of three icon numbers after normalising it. Any code that is not Inactive or
// Standby gets the active icon; for example, AppIcon(5) gives 2.
int Icon(uint8_t mode, int active, int inactive, int standby) {
  switch (NormalMode(mode)) {
    case kI:
      return inactive;
    case kS:
      return standby;
    default:
      return active;
  }
}

// Only reports the rule violation. The caller goes on switching, so the element may be left with
// its modes unchanged.
void Error(ModeSwitching& sw, std::string_view text) { sw.notifier.Message(text); }

// Every member of the set to the given modes; varStatus 0 too when asked.
void MembersTo(TProcessor& proc, const TVarSet& set, uint8_t mode, bool clear_status) {
  // Ids not found in the processor's variables are skipped.
  for (int32_t id : set.VarID) {
    if (TVar* v = proc.vars.find(id)) {
      SetModes(*v, mode);
      if (clear_status) v->varStatus = kVarStatusOff;
    }
  }
}

// What a processor being Inactive means for its contents: sets, their members and the economic
// functions all off, their statuses 0.
void ContentsOff(TProcessor& proc) {
  for (auto& set : proc.varsets) {
    SetModes(set, kI);
    set.status = kVarSetOff;
    MembersTo(proc, set, kI, true);
  }
  for (auto& ef : proc.efs) {
    SetModes(ef, kI);
    ef.status = kEFOff;
  }
}

// After an application became Standby or Active: the sets follow their processor.
void SetsFollowProcessor(TProcessor& proc, ModeSwitching& sw, std::string_view proc_active_text,
                         std::string_view set_standby_text) {
  // An Inactive processor drags all its sets to Inactive. A processor found Active here is only
  // reported and nothing is changed.
  if (proc.ActMode == kI) {
    for (auto& set : proc.varsets) SetModes(set, kI);
  } else if (NormalMode(proc.ActMode) == kA) {
    Error(sw, proc_active_text);
  }
  // Members of Inactive sets go Inactive but keep their varStatus. A Standby set is only reported.
  for (auto& set : proc.varsets) {
    if (set.ActMode == kI)
      MembersTo(proc, set, kI, false);
    else if (set.ActMode == kS)
      Error(sw, set_standby_text);
  }
}

// Passes the application's new mode down. An Inactive application clears every processor, set,
// member and economic function, along with their indicators.
void PropagateToProcessors(TApp& app, ModeSwitching& sw) {
  for (auto& proc : app.processors) {
    switch (app.ActMode) {
      case kI:
        SetModes(proc, kI);
        proc.status = kProcOff;
        proc.KPIPr = 0;
        ContentsOff(proc);
        for (auto& set : proc.varsets) set.KPIVS = 0;
        break;
      case kS:
        // Only an Active processor is lowered to Standby. Inactive and Standby processors keep
        // their modes.
        if (NormalMode(proc.ActMode) == kA) SetModes(proc, kS);
        SetsFollowProcessor(proc, sw, "Error4:Proc in Active!", "Error5:VS in StandBy!");
        break;
      default:
        // The request is checked too, so a processor that only asks for Active is also turned off
        // with its contents.
        if (NormalMode(proc.ActMode) == kA || NormalMode(proc.ReqMode) == kA) {
          SetModes(proc, kI);
          ContentsOff(proc);
          Error(sw, "Error1:Proc in Active!");
        }
        SetsFollowProcessor(proc, sw, "Error2:Proc in Active!", "Error3:VS in Active!");
        break;
    }
  }
}

bool IsMember(const TVarSet& set, int v) {
  for (int32_t id : set.VarID)
    if (id == v) return true;
  return false;
}

// Essential runs parallel to VarID by index. A position past the end of Essential counts as not
// essential; for example, with VarID {4, 9} and Essential {1}, v = 9 is not essential.
bool IsEssentialMember(const TVarSet& set, int v) {
  for (int m = 0; m < set.VarN(); ++m)
    if (set.VarID[m] == v && m < static_cast<int>(set.Essential.size()) && set.Essential[m]) return true;
  return false;
}

// An MV asking for Active in set s: activated with every CV that asks for Active and that a control
// cell of its first such row (in a model of set s) links it to; otherwise withdrawn with "Нет CV".
void ActivateMVThroughModel(TProcessor& proc, int s, int v, TVar& mv) {
  for (const auto& model : proc.models) {
    // Only models tied to set s can activate the MV. Rows and columns are numbered from 1.
    if (model.AssociatedVSID != s) continue;
    const int rows = ModelRows(model), cols = ModelCols(model);
    for (int j = 1; j <= rows; ++j) {
      if (RowVar(model, j) != v) continue;
      bool activated = false;
      // The loop does not stop at the first match. Every control cell of the row towards a CV
      // asking for Active activates that CV as well.
      for (int k = 1; k <= cols; ++k) {
        if (!ControlCell(model, j, k)) continue;
        TVar* cv = proc.vars.find(ColVar(model, k));
        if (cv == nullptr || NormalMode(cv->ReqMode) != kA) continue;
        // Only the modes in force are set. The MV's and CV's requests stay as they were.
        mv.ActMode = kA;
        cv->ActMode = kA;
        mv.varStatus = kVarStatusOff;
        activated = true;
      }
      // The first row that activated anything ends the search. A row with no qualifying cell lets
      // the search go on to later rows and models.
      if (activated) return;
    }
  }
  // Reached when no row of any model of set s activated the MV. The MV's request is withdrawn as
  // well.
  SetModes(mv, kI);
  mv.varStatus = kVarStatusNoCV;
}

}  // namespace

// Icon numbers per element kind, passed in the order active, inactive, standby.
int AppIcon(uint8_t mode) { return Icon(mode, 2, 3, 1); }
int ProcessorIcon(uint8_t mode) { return Icon(mode, 38, 39, 37); }
int VarSetIcon(uint8_t mode) { return Icon(mode, 26, 27, 25); }
int EFIcon(uint8_t mode) { return Icon(mode, 6, 7, 5); }

void SwitchApplication(TApp& app, ModeSwitching& sw) {
  if (!ModesDiffer(app)) return;
  const uint8_t req = NormalMode(app.ReqMode);
  if (req == NormalMode(app.ActMode)) {  // an odd code for the mode in force: nothing to switch
    SetModes(app, req);
    return;
  }
  // An Inactive application asked for Active is set to Standby, and its request becomes Standby
  // too. A further request for Active is then needed to reach Active from Standby.
  SetModes(app, app.ActMode == kI && req == kA ? kS : req);
  PropagateToProcessors(app, sw);
  // Status 1 means Active, 0 means Inactive, and anything else (Standby) is 2.
  app.status = app.ActMode == kA ? 1 : app.ActMode == kI ? 0 : 2;
  sw.iconsStale = true;
}

void SwitchApplications(TContext& ctx, ModeSwitching& sw) {
  for (auto& app : ctx.apps) SwitchApplication(app, sw);
}

// The application's mode bounds the processor's. An Active application grants any request, and an
// Inactive one forces Inactive. A Standby application refuses Active, leaving the modes different,
// so the rule runs again on the next cycle.
void SwitchProcessor(TApp& app, TProcessor& proc, ModeSwitching& sw) {
  const uint8_t req = NormalMode(proc.ReqMode);
  switch (NormalMode(app.ActMode)) {
    case kA:
      SetModes(proc, req);
      break;
    case kI:
      SetModes(proc, kI);
      break;
    default:
      if (req == kA)
        Error(sw, "Error7:Pr change to Active, when app in StandBy!");
      else
        SetModes(proc, req);
      break;
  }
  // Runs whenever the processor ends Inactive, even if it already was.
  if (proc.ActMode == kI) ContentsOff(proc);
  sw.iconsStale = true;
}

void SwitchVarSet(TApp& app, TProcessor& proc, int s, ModeSwitching& sw) {
  TVarSet* set = proc.varsets.find(s);
  if (set == nullptr) return;
  // The previous mode is taken before switching, for the essential-set rule below.
  const uint8_t prev = NormalMode(set->ActMode);
  // An Inactive processor forces the set Inactive whatever it requests.
  SetModes(*set, proc.ActMode == kI ? kI : NormalMode(set->ReqMode));
  switch (set->ActMode) {
    case kA:
      // Non-MV members are brought in by the member loops; MVs wait for their own request.
      if (prev != kA) {
        for (int32_t id : set->VarID) {
          if (TVar* v = proc.vars.find(id)) {
            // An Inactive mode with an Active request makes non-MV members differ, so the member
            // loops then switch them in.
            v->ActMode = kI;
            v->ReqMode = v->role == kMV ? kI : kA;
          }
        }
      }
      break;
    case kI:
      MembersTo(proc, *set, kI, true);
      break;
    default:
      Error(sw, "Error9:VS in standby!");
      break;
  }
  sw.iconsStale = true;
  // An essential set dropping from Active to Inactive turns its processor off at once. Through
  // ContentsOff, that also turns off every set and economic function of the processor.
  if (set->VSEssential == 1 && prev == kA && set->ActMode == kI) {
    proc.ReqMode = kI;
    SwitchProcessor(app, proc, sw);
  }
}

void SwitchEF(TProcessor& proc, int f, ModeSwitching& sw) {
  TEF* ef = proc.efs.find(f);
  if (ef == nullptr) return;
  // The only rule for an economic function is its processor's mode; otherwise the request is taken
  // as it is.
  SetModes(*ef, proc.ActMode == kI ? kI : NormalMode(ef->ReqMode));
  sw.iconsStale = true;
}

void SwitchVarInSet(TApp& app, TProcessor& proc, int s, int v, ModeSwitching& sw) {
  TVarSet* set = proc.varsets.find(s);
  TVar* var = proc.vars.find(v);
  if (set == nullptr || var == nullptr) return;
  switch (NormalMode(set->ActMode)) {
    case kI:
      SetModes(*var, kI);
      break;
    case kS:
      Error(sw, "Error11:VS in StandBy!");
      break;
    default: {
      const uint8_t prev = NormalMode(var->ActMode);
      const uint8_t req = NormalMode(var->ReqMode);
      // Non-MVs, and MVs not asking for Active, take their request directly.
      if (var->role != kMV || req != kA)
        SetModes(*var, req);
      else
        ActivateMVThroughModel(proc, s, v, *var);
      // An essential member falling from Active to Inactive switches its set off. This can cascade
      // up to the processor.
      if (prev == kA && var->ActMode == kI && IsEssentialMember(*set, v)) {
        set->ReqMode = kI;
        SwitchVarSet(app, proc, s, sw);
      }
      break;
    }
  }
  // Checked after every branch, including an Inactive or Standby set.
  if (var->ActMode == kS) Error(sw, "Error12:PV in StandBy!");
}

void SwitchVariable(TApp& app, TProcessor& proc, int v, ModeSwitching& sw) {
  TVar* var = proc.vars.find(v);
  if (var == nullptr || !ModesDiffer(*var)) return;
  switch (NormalMode(var->ReqMode)) {
    case kA:
      // Sets are numbered 1 to VSN. Only the first Active set holding v decides.
      for (int s = 1; s <= proc.VSN(); ++s) {
        const TVarSet& set = proc.varsets[s];
        if (set.ActMode == kA && IsMember(set, v)) {
          SwitchVarInSet(app, proc, s, v, sw);
          return;
        }
      }
      // No Active set holds v, so the request is dropped and v stays Inactive.
      SetModes(*var, kI);
      break;
    case kI: {
      // Judged once: the first set switched off takes v with it, yet v was Active in all of them.
      const bool was_active = var->ActMode == kA;
      for (int s = 1; s <= proc.VSN(); ++s) {
        TVarSet& set = proc.varsets[s];
        if (was_active && set.ActMode == kA && IsEssentialMember(set, v)) {
          set.ReqMode = kI;
          SwitchVarSet(app, proc, s, sw);
        }
      }
      // The request is already Inactive here, so both modes now agree.
      var->ActMode = kI;
      break;
    }
    default:
      Error(sw, "Error13:PV in StandBy!");
      break;
  }
}

void SwitchProcessorAndContents(TApp& app, TProcessor& proc, ModeSwitching& sw) {
  // The processor is switched first, so sets and members are judged against its new mode.
  if (ModesDiffer(proc)) SwitchProcessor(app, proc, sw);
  for (int s = 1; s <= proc.VSN(); ++s) {
    TVarSet& set = proc.varsets[s];
    if (ModesDiffer(set)) SwitchVarSet(app, proc, s, sw);
    // Index loops: the lists stay as they are, but a switch may reach back into this set.
    auto members = [&](const std::vector<int32_t>& ids) {
      for (std::size_t i = 0; i < ids.size(); ++i) {
        const TVar* v = proc.vars.find(ids[i]);
        if (v != nullptr && ModesDiffer(*v)) SwitchVarInSet(app, proc, s, ids[i], sw);
      }
    };
    // CVs come before MVs, and VarID last. The VarID pass catches members in neither list; members
    // already switched no longer differ and are skipped.
    members(set.CV);
    members(set.MV);
    members(set.VarID);
  }
  // Economic functions are numbered 1 to EFN and come after all sets.
  for (int f = 1; f <= proc.EFN(); ++f)
    if (ModesDiffer(proc.efs[f])) SwitchEF(proc, f, sw);
  sw.iconsStale = true;
}

}  // namespace velmora
