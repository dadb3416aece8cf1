// Parsing station.conf and the settings' option values.
#include "io/station_settings_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "io/owner_files.h"
#include "io/settings_lines.h"
#include "io/user_folders.h"

namespace velmora {
namespace {

// Bytes of a size in GB (",", or "." before the fraction); "off" gives 0. Sizes up to 10^6 GB.
bool ParseGb(std::string_view value, int64_t& bytes) {
  // "off" is tested first and in any case, so it gives 0 bytes, the same value that GbText writes
  // back as "off".
  if (LowerSettingText(value) == "off") {
    bytes = 0;
    return true;
  }
  std::string text(value);
  // from_chars reads only "." as the decimal point, so a comma is turned into one first: "0,5"
  // becomes "0.5" and parses as half a GB.
  std::replace(text.begin(), text.end(), ',', '.');
  double gb = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), gb);
  // Refused when there is trailing text (such as "1gb"), zero, a negative value, NaN (because !(gb
  // > 0) holds for NaN) or more than 10^6 GB.
  if (ec != std::errc() || end != text.data() + text.size() || !(gb > 0) || gb > 1e6) return false;
  // The size is rounded to the nearest byte and raised to at least 1, so a tiny positive size
  // never rounds to 0, which would read back as "off".
  bytes = std::max<int64_t>(1, std::llround(gb * static_cast<double>(kBytesPerGb)));
  return true;
}

// This reverses ParseGb for messages: 0 is "off", and any other size is written in GB with the
// stream's default formatting of six significant digits.
std::string GbText(int64_t bytes) {
  if (bytes == 0) return "off";
  std::ostringstream out;
  out << static_cast<double>(bytes) / static_cast<double>(kBytesPerGb);
  return out.str();
}

// The default of a key as the file writes it.
std::string DefaultText(const std::string& key) {
  // The defaults come from a default-built StationSettings, so the messages follow the model's
  // defaults.
  const StationSettings d;
  if (key == "archive-rollover-daily") return d.archiveRolloverDaily ? "on" : "off";
  if (key == "archive-rollover-gb") return GbText(d.archiveRolloverBytes);
  if (key == "archive-keep-days") return d.archiveKeepDays ? std::to_string(d.archiveKeepDays) : "off";
  // Any other key falls through to archive-keep-gb. ParseStationSettings calls this only for keys
  // found in kStationSettingKeys.
  return GbText(d.archiveKeepBytes);
}

}  // namespace

std::filesystem::path StationSettingsPath() { return UserConfigFolder() / "station.conf"; }

bool SetStationSetting(StationSettings& settings, std::string_view key_text, std::string_view value,
                       std::string& why) {
  // Both key and value are lowered, so "ON" and "Archive-Keep-Days" match. Messages still quote
  // the value as it was given.
  const std::string key = LowerSettingText(key_text);
  const std::string v = LowerSettingText(value);
  if (key == "archive-rollover-daily") {
    if (v != "on" && v != "off") {
      why = "is on or off, not \"" + std::string(value) + "\"";
      return false;
    }
    settings.archiveRolloverDaily = v == "on";
    return true;
  }
  // The two size keys share one parser. The ternary picks the field that receives the bytes.
  if (key == "archive-rollover-gb" || key == "archive-keep-gb") {
    int64_t bytes = 0;
    if (!ParseGb(value, bytes)) {
      why = "is a size in GB above 0 (\"0,5\" or \"0.5\" for half a GB) or off, not \"" + std::string(value) +
            "\"";
      return false;
    }
    (key == "archive-rollover-gb" ? settings.archiveRolloverBytes : settings.archiveKeepBytes) = bytes;
    return true;
  }
  if (key == "archive-keep-days") {
    int days = 0;
    // The parse runs before the "off" test, and its result is thrown away for "off". from_chars
    // takes no leading '+' or spaces, so " 5" or "+5" is refused.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), days);
    if (v == "off") {
      days = 0;
    } else if (v.empty() || ec != std::errc() || end != v.data() + v.size() || days < 1 || days > 100000) {
      why = "is a whole number of days from 1 to 100000, or off, not \"" + std::string(value) + "\"";
      return false;
    }
    settings.archiveKeepDays = days;
    return true;
  }
  // An unknown key changes nothing in settings.
  why =
      "is not a setting (the settings are archive-rollover-daily, archive-rollover-gb, archive-keep-days "
      "and archive-keep-gb)";
  return false;
}

StationSettings ParseStationSettings(std::string_view text, const std::filesystem::path& file,
                                     std::vector<std::string>& problems) {
  StationSettings settings;
  std::istringstream in{std::string(text)};
  std::string raw;
  for (int line_no = 1; std::getline(in, raw); ++line_no) {
    // The line is trimmed, its comment is removed and it is trimmed again, so blank lines and
    // whole-line comments are skipped.
    const std::string_view line = TrimSettingText(WithoutSettingComment(TrimSettingText(raw)));
    if (line.empty() || line.front() == '#') continue;
    // Line numbers count from 1 and include the skipped lines, so they match the file.
    const std::string where = file.string() + ":" + std::to_string(line_no) + ": ";
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      problems.push_back(where + "expected key=value, not \"" + std::string(line) +
                         "\"; the line is skipped");
      continue;
    }
    // Only the first '=' splits the line, so the value may itself contain '='.
    const std::string key = LowerSettingText(TrimSettingText(line.substr(0, eq)));
    std::string why;
    if (SetStationSetting(settings, key, TrimSettingText(line.substr(eq + 1)), why)) continue;
    // An unknown key is reported in quotes and its line is dropped. A known key with a refused
    // value is reported together with the default text from DefaultText.
    if (std::find(std::begin(kStationSettingKeys), std::end(kStationSettingKeys), key) ==
        std::end(kStationSettingKeys))
      problems.push_back(where + "\"" + key + "\" " + why + "; the line is skipped");
    else
      problems.push_back(where + key + " " + why + "; the default " + DefaultText(key) + " holds");
  }
  return settings;
}

StationSettings LoadStationSettings(const std::optional<std::filesystem::path>& file,
                                    std::vector<std::string>& problems) {
  // With no path given, the defaults are returned without reading anything.
  if (!file) return {};
  std::string text;
  std::string error;
  bool missing = false;
  // A missing file gives the defaults and no problem. Any other read failure gives exactly one
  // problem and the defaults.
  if (!ReadOwnerFile(*file, {"station.conf"}, text, error, &missing)) {
    if (!missing) problems.push_back(error + "; every station setting keeps its default");
    return {};
  }
  return ParseStationSettings(text, *file, problems);
}

}  // namespace velmora
