// Number and date formats that every writer of the system's files uses.
#pragma once

namespace velmora {

// The system writes its files under Russian regional settings: "," as decimal mark,
// short date dd.MM.yyyy and long time H:mm:ss. Readers stay tolerant of both marks.
struct FormatSettings {
  char DecimalSeparator = ',';
  char DateSeparator = '.';
  char TimeSeparator = ':';
};

// The settings the system's files are written with.
inline const FormatSettings& DefaultFormat() {
  static const FormatSettings settings{};
  return settings;
}

}  // namespace velmora
