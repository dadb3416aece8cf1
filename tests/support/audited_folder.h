// A scratch folder, a clock set a year after the epoch and the audit log kept in the folder: what a
// command of the views needs to run and be audited.
#pragma once

#include <chrono>
#include <filesystem>

#include "history/audit_log.h"
#include "model/ports.h"
#include "support/scratch_dir.h"

namespace velmora::test {

// A base of a test fixture; the log is closed before the folder is removed.
class AuditedFolder {
 protected:
  ScratchDir scratch_{"audited"};
  const std::filesystem::path dir_ = scratch_.path();
  ManualClock clock_{TimePoint{std::chrono::hours(24 * 365)}};
  TUserLog log_{clock_, dir_ / "applog.log"};
};

}  // namespace velmora::test
