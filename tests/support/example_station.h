// The example fractionator copied into a scratch folder and loaded into a station: the base of the
// fixtures whose commands run on a real project (archive commands, the table import's closing step).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/station.h"
#include "model/ports.h"
#include "support/scratch_dir.h"

namespace velmora::test {

// Its processor Column is proc_; the station goes before the folder.
class ExampleStation {
 protected:
  explicit ExampleStation(const char* label) : scratch_(label) {
    std::filesystem::copy(std::filesystem::path(VELMORA_SOURCE_DIR) / "examples/fractionator", dir_,
                          std::filesystem::copy_options::recursive);
    station_ = std::make_unique<Station>(StationSetup{clock_, notifier_, prompt_, dir_});
    station_->Load(dir_ / "fractionator.flt");
    proc_ = &station_->ctx.apps[1].proc(1);
  }

  std::uint64_t Id() const { return proc_->id.value(); }

  ScratchDir scratch_;
  const std::filesystem::path dir_ = scratch_.path();
  ManualClock clock_{TimePoint{std::chrono::hours(24 * 365 * 50)}};
  RecordingNotifier notifier_;
  FixedPrompt prompt_{ArchiveChoice::Keep, true};
  std::unique_ptr<Station> station_;
  TProcessor* proc_ = nullptr;
};

}  // namespace velmora::test
