// Reading the station's settings: station.conf beside servers.conf, and the same keys given as options.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/station_settings.h"

namespace velmora {

// The keys, each also an option of velmora and velmora-tool run ("--" + key):
//   # a comment
//   archive-rollover-daily=on   (on or off: a new segment at the first row of each day)
//   archive-rollover-gb=1       (a new segment once the live file has this many GB; off: never)
//   archive-keep-days=400       (segments and audit files older than this are deleted; off: never)
//   archive-keep-gb=off         (the oldest segments go while all of them hold more; off: no bound)
// A GB is 10^9 bytes; sizes may have a fraction ("0,5" or "0.5"). Keys are case-insensitive.
inline constexpr std::string_view kStationSettingKeys[] = {"archive-rollover-daily", "archive-rollover-gb",
                                                           "archive-keep-days", "archive-keep-gb"};

// $XDG_CONFIG_HOME/velmora/station.conf, or ~/.config/velmora/station.conf.
std::filesystem::path StationSettingsPath();

// Sets one key from its text; false with why the value is refused (the setting unchanged).
bool SetStationSetting(StationSettings& settings, std::string_view key, std::string_view value,
                       std::string& why);

// The settings of a file's text over the defaults. A line that cannot be taken is skipped, its key
// keeping its default, and gives one problem "FILE:LINE: key: why; the default ... holds".
StationSettings ParseStationSettings(std::string_view text, const std::filesystem::path& file,
                                     std::vector<std::string>& problems);

// The settings of the file (none: the defaults). A missing file gives the defaults and no problem;
// a file that is a symbolic link, belongs to another user or may be changed by others is not read
// (the settings decide what the station deletes) and gives one problem.
StationSettings LoadStationSettings(const std::optional<std::filesystem::path>& file,
                                    std::vector<std::string>& problems);

}  // namespace velmora
