// The station's own settings (station.conf, the programs' options): archive rollover and retention.
#pragma once

#include <cstdint>

namespace velmora {

// A gigabyte in the settings: 10^9 bytes, as disks are sold and `df -H` counts.
inline constexpr int64_t kBytesPerGb = 1000000000;

// Every setting with its default; 0 in a limit means "no limit".
struct StationSettings {
  // The live archive moves into its segment folder at the first row of a new day,
  bool archiveRolloverDaily = true;
  // and once it has this many bytes.
  int64_t archiveRolloverBytes = kBytesPerGb;
  // Segments and audit files whose rows are all older than this many days are deleted.
  int archiveKeepDays = 400;
  // The oldest segments go while the station's segments together hold more than this.
  int64_t archiveKeepBytes = 0;
};

}  // namespace velmora
