// Application record and the process-wide context that holds the applications.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/collection.h"
#include "model/processor_record.h"

namespace velmora {

inline constexpr int kMaxApplications = 20;
inline constexpr int kMaxProcessors = 20;

struct TApp {
  std::string name;
  std::string comment;
  Collection<TProcessor> processors{"processors", kMaxProcessors};
  int32_t OrderN = 0;
  std::string FilePath;
  double timeStep = 1;
  double timeCounter = 0;
  double timeSave = 1;
  double CurTime = 0;
  std::string timeUnit = "мин";
  bool SimMode = true;
  bool GoApp = false;
  bool PacketGo = true;
  int32_t runN = 10;
  uint8_t status = 0;
  uint8_t ActMode = 1;  // Inactive
  uint8_t ReqMode = 1;
  bool NeedsInit = false;
  ElementId id;  // run-time identity, not saved

  int ProcN() const { return processors.size(); }
  TProcessor& proc(int n) { return processors[n]; }
  const TProcessor& proc(int n) const { return processors[n]; }
};

// What the console has selected.
enum : int { kSelApplication = 1, kSelProcessor = 2, kSelVarSet = 3, kSelEF = 21 };

// The process-wide state: applications, console selection, cycle context and the controller flags.
struct TContext {
  Collection<TApp> apps{"applications", kMaxApplications};
  // Console selection.
  int CurApp = 0;
  int CurProc = 0;
  int SelKind = 0;
  int SelNumber = 0;
  TProcessor* CurProcessor = nullptr;
  // Cycle context while a processor cycle runs.
  int CycleApp = 0;
  int CycleProc = 0;
  TProcessor* CycleProcessor = nullptr;
  // Order of a variable whose steady state left its control range this cycle; 0 for none.
  int32_t ReOptimiseRequest = 0;
  bool FirstCalc = true;
  // Model time step of the application last initialised (used by the model configuration).
  double ModelTimeStep = 1;
  std::string LastPath;

  int AppN() const { return apps.size(); }
  TApp* CurrentApp() { return apps.find(CurApp); }
};

// Sets the console's selection in one step: the application and processor numbers, the kind of the
// selected element and its number. The current processor follows the numbers when a processor is
// given (proc > 0), as a click on a processor's node or below it does; a click on an application
// node keeps it. Numbers that name no application (or no processor of it) clear the selection and
// the current processor, so the numbers and the reference never disagree.
void Select(TContext& ctx, int kind, int app, int proc, int element);
// Clears the selection: nothing current.
void ClearSelection(TContext& ctx);
// The processor the selection's numbers name, or null.
TProcessor* SelectedProcessor(TContext& ctx);
const TProcessor* SelectedProcessor(const TContext& ctx);

// Appends an application named "Приложение N" and makes it current; refused with CapacityError
// when 20 exist. Returns its number.
int CreateApplication(TContext& ctx);
// Removes application n with everything it holds and closes the gap; the selection follows (it is
// cleared when it was inside n) and no context reference is left to anything of n.
void RemoveApplication(TContext& ctx, int n);
// Removes processor p of application a and closes the gap; the selection and the cycle context
// follow in the same way.
void RemoveProcessor(TContext& ctx, int a, int p);
// The application and every processor, set, economic function and variable in it Inactive, in force
// and requested at once, bypassing the switching rules (a load, the emergency stop).
void SetEverythingInactive(TApp& app);
// Inserts a processor at position pos with its defaults; it gets the application's next Order.
TProcessor& AddProcessor(TApp& app, int pos);
// Processor Order by number (0 for an absent number) and number by Order (0 when absent; last match).
int32_t ProcOrderByNumber(const TApp& app, int n);
int ProcNumberByOrder(const TApp& app, int32_t order);

}  // namespace velmora
