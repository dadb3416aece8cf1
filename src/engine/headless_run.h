// Running a project without a screen: load, optionally bring into service, tick, report.
#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/ports.h"
#include "model/station_settings.h"

namespace velmora {

struct HeadlessRunOptions {
  std::filesystem::path project;
  std::filesystem::path workDir = ".";
  long long ticks = -1;          // -1: until stopped
  bool fast = false;             // ticks back to back, one simulated second each
  bool activate = false;         // bring every element into service
  bool trace = false;            // print the debug trace on the error stream, each line after "trace: "
  std::filesystem::path optLog;  // optimiser run log file; empty for none
  ArchiveChoice archiveChoice = ArchiveChoice::Keep;
  // Ticks (counted from 1) at which every processor gets an OPC refresh request, as after the
  // console's "Обновить OPC", and, with `activate`, every element out of service is asked again.
  std::vector<long long> refreshAt;
  const std::atomic<bool>* stop = nullptr;  // set (e.g. by Ctrl-C) to stop after the current tick
  // With `fast`, the simulated clock starts here instead of at the wall clock's time.
  std::optional<TimePoint> startAt;
  // The station's settings and what was refused in them (StationSetup).
  StationSettings settings{};
  std::vector<std::string> settingsProblems{};
};

// Runs the project. Prints one line per processor cycle and the final report to out, errors to err.
// Returns the exit code: 0 after a run, 1 when the project cannot be loaded.
// A cycle line: date and time, APP/PROC, the processor's status text, the number of Active
// variables, then one field per MV, CV and DV in variable order (see CycleValues).
int RunHeadless(const HeadlessRunOptions& opts, std::ostream& out, std::ostream& err);

// The key values of a processor after its cycle, tab-separated: NAME=ProcValue for a DV and
// NAME=ProcValue>SSvalue for an MV or CV (its value now and its planned steady state), each with
// "(off)" appended when the variable is not Active. Reals in the 4-digit text form.
std::string CycleValues(const struct TProcessor& proc);

// The final report: one line per processor, then one per variable (tab-separated).
void PrintRunReport(const struct TContext& ctx, std::ostream& out);

}  // namespace velmora
