// Trends section hooks of the project file.
#include "trends/trends_file_hooks.h"

#include "model/errors.h"
#include "trends/trends_section.h"

namespace velmora {

ProjectFileHooks TrendsFileHooks(std::vector<std::string>* warnings) {
  ProjectFileHooks hooks;
  hooks.readTrends = [warnings](TProcessor& proc, const std::vector<FileLine>& lines) {
    TrendsSectionReader reader(proc);
    for (const FileLine& line : lines) {
      try {
        reader.Line(line.key, line.value);
      } catch (const ConversionError& e) {
        throw ProjectFileError("", line.number, "key " + line.key + ": " + e.what());
      }
    }
    reader.Finish();
    if (warnings) warnings->insert(warnings->end(), reader.warnings().begin(), reader.warnings().end());
  };
  hooks.writeTrends = [](const TProcessor& proc, LineWriter& out) {
    const auto lines = TrendsSectionLines(proc);
    // The writer has already opened the section with its "*=trends" line.
    for (std::size_t i = 1; i < lines.size(); ++i) out.Line(lines[i].key, lines[i].value);
  };
  return hooks;
}

}  // namespace velmora
