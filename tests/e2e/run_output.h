// Reading what velmora-tool run prints: its cycle lines and its final report.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::e2e {

// A value field of a cycle line: NAME=ProcValue[>SSvalue][(off)].
struct CycleValue {
  double value = 0;
  double ss = 0;
  bool hasSS = false;
  bool off = false;
};

// One cycle line: date and time, APP/PROC, status text, Active variables, value fields.
struct Cycle {
  std::string time;
  std::string path;
  std::string status;
  int active = 0;
  std::map<std::string, CycleValue> values;

  const CycleValue& at(const std::string& name) const;
};

// One line of the final report, split at its tabs.
using ReportLine = std::vector<std::string>;

struct RunOutput {
  std::vector<Cycle> cycles;                 // in printed order
  std::map<std::string, ReportLine> report;  // by APP/PROC or APP/PROC/VAR
  std::vector<std::string> other;            // message-list and other lines

  // The cycles of one processor ("APP/PROC"), in order.
  std::vector<Cycle> Of(const std::string& path) const;
};

// Splits the output; a report line is a tab-separated line whose first field has no blank.
RunOutput ParseRunOutput(const std::string& text);

// A real in the 4-digit text form ("," or "." as mark, "1E04").
double Real(const std::string& text);

}  // namespace velmora::e2e
