// What an engine test's station runs on: a fresh folder holding the audit log, the context, a manual
// clock, a recording notifier and a fixed prompt. A fixture adds its cycle steps and the station.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cycle_steps.h"
#include "engine/station.h"
#include "history/unitUserLog.h"
#include "model/ports.h"
#include "model/u1app.h"

namespace velmora::testing {

// The running test's name as one folder name: a parameterised test's "Name/Case" would make a
// nested folder that removing the inner one leaves behind.
inline std::string TestFolderName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

class StationPorts {
 protected:
  // The folder is velmora-<kind>-<pid>-<test name> under the temporary folder.
  explicit StationPorts(const std::string& kind, TimePoint start = TimePoint{})
      : dir_(std::filesystem::temp_directory_path() / ("velmora-" + kind + "-" + std::to_string(::getpid()) +
                                                        "-" + TestFolderName())),
        clock_(start),
        log_(clock_, (std::filesystem::create_directories(dir_), dir_ / "applog.log")) {}
  ~StationPorts() { std::filesystem::remove_all(dir_); }
  StationPorts(const StationPorts&) = delete;
  StationPorts& operator=(const StationPorts&) = delete;

  // A station on these ports running `steps`.
  Station StationWith(CycleSteps& steps) { return {ctx_, clock_, notifier_, prompt_, log_, steps, false, {}, false}; }

  // The audit log's messages, oldest first.
  std::vector<std::string> LoggedMessages() const {
    std::vector<std::string> out;
    for (const auto& row : log_.Rows()) out.insert(out.begin(), row.message);
    return out;
  }

  std::filesystem::path dir_;
  TContext ctx_;
  ManualClock clock_;
  RecordingNotifier notifier_;
  FixedPrompt prompt_;
  TUserLog log_;
};

}  // namespace velmora::testing
