// The trends section of the project file: writing a processor's pages and reading them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/format_settings.h"
#include "model/processor_record.h"
#include "model/trend_records.h"

namespace velmora {

// One "key=value" line.
struct SectionLine {
  std::string key;
  std::string value;
};

// The section's lines in written order: "*"="trends", curPage, procOrd, then for each page 1..30
// that holds a trend its block ("**"="page" .. "**"="endPage") with its trend blocks
// ("***"="trend" .. "***"="endTrend"). Texts have line breaks replaced by a blank.
std::vector<SectionLine> TrendsSectionLines(const TProcessor& proc,
                                            const FormatSettings& fs = DefaultFormat());

// Appends the section as the project file writer writes every section: an empty line before the
// "*" line, then each line as key "=" value, every line ended by CR LF (UTF-8 text).
void WriteTrendsSection(std::string& out, const TProcessor& proc, const FormatSettings& fs = DefaultFormat());

// Reads the section into a processor's pages. Feed it every line after "*"="trends" up to (not
// including) the next line whose key is "*", then call Finish (also at the end of the file).
// Keys are compared without regard to case; unknown keys and empty lines are ignored. Integer
// values read strictly and raise ConversionError, which stops the project load. Pages outside
// 1..30 or without pageNum, a trend whose varOrd matches no variable, and a curPage outside 1..30
// are skipped (page 1 stays current) with a warning; they are never stored.
class TrendsSectionReader {
 public:
  explicit TrendsSectionReader(TProcessor& proc);

  void Line(std::string_view key, std::string_view value);
  void Finish();
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  void BeginPage();
  void EndPage();
  void BeginTrend();
  void EndTrend();

  enum class Level { Section, Page, Trend };
  TProcessor& proc_;
  Level level_ = Level::Section;
  TPage scratch_page_;
  int page_num_ = 0;
  bool has_page_num_ = false;
  TTrend scratch_trend_;
  bool has_var_ord_ = false;
  int32_t var_ord_ = 0;
  std::vector<std::string> warnings_;
};

// The reader's step for one line, for callers that keep the line loop.
void ApplyTrendsLine(TrendsSectionReader& reader, std::string_view key, std::string_view value);

}  // namespace velmora
