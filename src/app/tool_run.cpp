// velmora-tool run: runs a project without a screen until its ticks are done or Ctrl-C.
#include <atomic>
#include <csignal>
#include <iostream>

#include "app/tool_commands.h"
#include "engine/headless_run.h"

namespace velmora::tool {
namespace {

std::atomic<bool> g_stop{false};

void OnInterrupt(int) { g_stop = true; }

}  // namespace

int Run(const RunArgs& args, std::ostream& out, std::ostream& err) {
  if (const std::string refusal = ProjectFileRefusal(args.project); !refusal.empty()) {
    err << refusal << '\n';
    return 1;
  }
  HeadlessRunOptions opts;
  opts.project = args.project;
  opts.workDir = args.workDir.empty() ? "." : args.workDir;
  opts.ticks = args.ticks;
  opts.fast = args.fast;
  opts.activate = args.activate;
  opts.trace = args.trace;
  opts.optLog = args.optLog;
  opts.refreshAt = args.refreshAt;
  if (args.archive == "new")
    opts.archiveChoice = ArchiveChoice::CreateNew;
  else if (args.archive == "cancel")
    opts.archiveChoice = ArchiveChoice::Cancel;
  else
    opts.archiveChoice = ArchiveChoice::Keep;
  opts.stop = &g_stop;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  return RunHeadless(opts, out, err);
}

}  // namespace velmora::tool
