// Running a project without a screen: load, optionally bring into service, tick, report.
#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "model/ports.h"

namespace velmora {

struct HeadlessRunOptions {
  std::filesystem::path project;
  std::filesystem::path workDir = ".";
  long long ticks = -1;         // -1: until stopped
  bool fast = false;            // ticks back to back, one simulated second each
  bool activate = false;        // bring every element into service
  std::filesystem::path optLog;  // optimiser run log file; empty for none
  ArchiveChoice archiveChoice = ArchiveChoice::Keep;
  const std::atomic<bool>* stop = nullptr;  // set (e.g. by Ctrl-C) to stop after the current tick
};

// Runs the project. Prints one line per processor cycle and the final report to out, errors to err.
// Returns the exit code: 0 after a run, 1 when the project cannot be loaded.
int RunHeadless(const HeadlessRunOptions& opts, std::ostream& out, std::ostream& err);

// The final report: one line per processor, then one per variable (tab-separated).
void PrintRunReport(const struct TContext& ctx, std::ostream& out);

}  // namespace velmora
