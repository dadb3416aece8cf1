// Reading what velmora-tool run prints.
#include "e2e/run_output.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace velmora::e2e {
namespace {

// Splits at `sep` using getline, so a trailing separator adds no empty field ("a\tb\t" gives two
// fields) and an empty line gives no fields at all.
std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  return out;
}

// Strips the "(off)" suffix first and only then splits at '>', so "50>50(off)" gives value 50, ss
// 50, hasSS and off; without '>' only the value is set.
CycleValue ParseValue(std::string text) {
  CycleValue v;
  const std::string off = "(off)";
  if (text.size() >= off.size() && text.compare(text.size() - off.size(), off.size(), off) == 0) {
    v.off = true;
    text.erase(text.size() - off.size());
  }
  const auto gt = text.find('>');
  v.value = Real(text.substr(0, gt));
  if (gt != std::string::npos) {
    v.hasSS = true;
    v.ss = Real(text.substr(gt + 1));
  }
  return v;
}

}  // namespace

// Accepts either decimal mark by turning commas into dots ("62,5" becomes 62.5), and throws if the
// text is empty or strtod stops before its end, as in "12a".
double Real(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = '.';
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size()) throw std::invalid_argument("not a number: '" + text + "'");
  return v;
}

// Throws instead of returning a default, and the message names the processor, the cycle time and
// the missing value.
const CycleValue& Cycle::at(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) throw std::out_of_range(path + " at " + time + " has no value " + name);
  return it->second;
}

// Copies the matching cycles, keeping their printed order.
std::vector<Cycle> RunOutput::Of(const std::string& path) const {
  std::vector<Cycle> out;
  for (const Cycle& c : cycles)
    if (c.path == path) out.push_back(c);
  return out;
}

// A cycle line needs at least four fields, and its first field must hold both a blank and a colon
// (date and time). Fields from the fifth on are NAME=value pairs. A report line is keyed by its
// first field, so a repeated key keeps the later line. Anything else goes to `other` unchanged.
RunOutput ParseRunOutput(const std::string& text) {
  RunOutput out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto fields = Split(line, '\t');
    if (fields.size() >= 4 && fields[0].find(' ') != std::string::npos &&
        fields[0].find(':') != std::string::npos) {
      Cycle c;
      c.time = fields[0];
      c.path = fields[1];
      c.status = fields[2];
      c.active = std::stoi(fields[3]);
      for (std::size_t i = 4; i < fields.size(); ++i) {
        const auto eq = fields[i].find('=');
        c.values[fields[i].substr(0, eq)] = ParseValue(fields[i].substr(eq + 1));
      }
      out.cycles.push_back(std::move(c));
    } else if (fields.size() >= 2 && fields[0].find(' ') == std::string::npos) {
      out.report[fields[0]] = fields;
    } else {
      out.other.push_back(line);
    }
  }
  return out;
}

}  // namespace velmora::e2e
