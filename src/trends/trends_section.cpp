// Trends section: key=value lines of pages and trends, read through a scratch page and trend.
#include "trends/trends_section.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "model/coded_values.h"
#include "model/number_text.h"
#include "model/text_codec.h"
#include "trends/trend_page_ops.h"
#include "trends/trend_series.h"

namespace velmora {
namespace {

// Replaces each CR and each LF by one blank, so a text value cannot split its key=value line;
// "a\r\nb" becomes "a  b" and keeps its length.
std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

// Pages are indexed 1..kTrendPages. A page with numOfVar 0 or less writes no block at all. Inside
// a page, a slot that is empty or has no variable writes no trend block, but numOfVar is still
// written as stored, so it can count slots that are skipped below.
std::vector<SectionLine> TrendsSectionLines(const TProcessor& proc, const FormatSettings& fs) {
  const TTrends& trends = proc.trends;
  std::vector<SectionLine> lines;
  auto add = [&](std::string_view key, std::string value) {
    lines.push_back({std::string(key), std::move(value)});
  };
  add("*", "trends");
  add("curPage", IntToText(trends.curPage));
  add("procOrd", IntToText(proc.Order));
  for (int n = 1; n <= kTrendPages; ++n) {
    const TPage& page = trends.pages[n];
    if (page.numOfVar <= 0) continue;
    add("**", "page");
    add("pageNum", IntToText(n));
    add("numOfVar", IntToText(page.numOfVar));
    add("used", BoolText(page.used));
    add("allInOneCheck", BoolText(page.allInOneCheck));
    add("pickSeries", IntToText(page.pickSeries));
    add("loadCheck", BoolText(page.loadCheck));
    for (int i = 1; i <= page.numOfVar; ++i) {
      const TTrend* t = page.variables[i].get();
      if (t == nullptr || t->variable == nullptr) continue;
      add("***", "trend");
      add("varOrd", IntToText(t->variable->Order));
      add("unitOfMeas", OneLine(t->unitOfMeas));
      add("comments", OneLine(t->comments));
      add("absoluteSize", BoolText(t->absoluteSize));
      add("nameOfTrend", OneLine(t->nameOfTrend));
      // The colour goes out through int32_t, so a colour with its top bit set is written as a
      // negative number. The reader casts the parsed integer back to uint32_t, which restores the
      // same bits.
      add("color", IntToText(static_cast<int32_t>(t->color)));
      add("attr", OneLine(t->attr));
      add("k", RealToExactText(t->k, fs));
      add("delta", RealToExactText(t->delta, fs));
      add("a0", RealToExactText(t->a0, fs));
      add("***", "endTrend");
    }
    add("**", "endPage");
  }
  return lines;
}

void WriteTrendsSection(std::string& out, const TProcessor& proc, const FormatSettings& fs) {
  for (const auto& line : TrendsSectionLines(proc, fs)) {
    // The empty CR LF line is written only before the "*" line, so the section gets exactly one
    // separating blank line, at its start.
    if (line.key == "*") out += "\r\n";
    out += line.key;
    out += '=';
    out += line.value;
    out += "\r\n";
  }
}

TrendsSectionReader::TrendsSectionReader(TProcessor& proc) : proc_(proc) {
  scratch_page_.p = &proc;
  clear(scratch_trend_);
}

// cleanPage releases what the previous scratch page held before it is reset to defaults. The
// processor link is set again because TPage{} drops it. has_page_num_ starts false so that EndPage
// can tell when a page had no pageNum line.
void TrendsSectionReader::BeginPage() {
  cleanPage(scratch_page_);
  scratch_page_ = TPage{};
  scratch_page_.p = &proc_;
  page_num_ = 0;
  has_page_num_ = false;
  level_ = Level::Page;
}

// The file's own used flag is replaced. pickSeries is limited to 0..numOfVar of the trends
// actually added: for example, pickSeries 5 with 3 trends read, or -1, becomes 0. The scratch page
// is cleaned whether the page was stored or skipped.
void TrendsSectionReader::EndPage() {
  level_ = Level::Section;
  scratch_page_.p = &proc_;
  // The flags follow the trends actually read.
  scratch_page_.used = scratch_page_.numOfVar > 0;
  if (scratch_page_.pickSeries < 0 || scratch_page_.pickSeries > scratch_page_.numOfVar)
    scratch_page_.pickSeries = 0;
  if (!has_page_num_) {
    warnings_.push_back("trends section: a page without pageNum is skipped");
  } else if (page_num_ < 1 || page_num_ > kTrendPages) {
    warnings_.push_back(
        fmt::format("trends section: page {} is skipped (pages are 1..{})", page_num_, kTrendPages));
  } else {
    TPage& page = proc_.trends.pages[page_num_];
    assign(page, scratch_page_);
    // loadCheck is always stored as false, whatever the file said.
    page.loadCheck = false;
  }
  cleanPage(scratch_page_);
}

void TrendsSectionReader::BeginTrend() {
  clear(scratch_trend_);
  has_var_ord_ = false;
  var_ord_ = 0;
  level_ = Level::Trend;
}

// VarNumberByOrder returns 0 when no variable has that Order, and a missing varOrd is also treated
// as 0. On a match, addTrend appends a slot built from the basic fields, and assign then copies
// the whole scratch trend, including name, absoluteSize, k, delta and a0, over that new last slot.
void TrendsSectionReader::EndTrend() {
  level_ = Level::Page;
  const int n = has_var_ord_ ? VarNumberByOrder(proc_, var_ord_) : 0;
  if (n == 0) {
    warnings_.push_back(
        has_var_ord_
            ? fmt::format("trends section: trend {} is skipped: no variable has Order {}",
                          scratch_trend_.nameOfTrend, var_ord_)
            : fmt::format("trends section: trend {} without varOrd is skipped", scratch_trend_.nameOfTrend));
  } else {
    scratch_trend_.variable = &proc_.var(n);
    scratch_trend_.p = &proc_;
    scratch_trend_.series.reset();
    // A scale that cannot be undone (k 0) is not taken; the archive load resets the scale anyway.
    if (!(scratch_trend_.k != 0 && std::isfinite(scratch_trend_.k) && std::isfinite(scratch_trend_.a0))) {
      scratch_trend_.k = 1;
      scratch_trend_.a0 = 0;
      scratch_trend_.absoluteSize = true;
    }
    if (addTrend(scratch_page_, scratch_trend_.variable, scratch_trend_.unitOfMeas, scratch_trend_.comments,
                 scratch_trend_.attr, scratch_trend_.color)) {
      assign(*scratch_page_.variables[scratch_page_.numOfVar], scratch_trend_);
    } else {
      warnings_.push_back(fmt::format("trends section: trend {} is skipped: a page holds {} trends",
                                      scratch_trend_.nameOfTrend, kMaxTrendsPerPage));
    }
  }
  // Cleared in every case, so that fields from this trend never leak into the next one.
  clear(scratch_trend_);
}

// Keys are lowercased first, so "PageNum" matches "pagenum". For the "*", "**" and "***" keys only
// the key is checked and the value is never read. The level decides which keys count.
void TrendsSectionReader::Line(std::string_view key_text, std::string_view value) {
  const std::string key = LowerAscii(key_text);
  if (key.empty()) return;
  switch (level_) {
    case Level::Section:
      if (key == "**") {
        BeginPage();
      } else if (key == "curpage") {
        // TextToInt raises ConversionError on unreadable text. A readable value outside range, for
        // example 0 or 31, makes page 1 current and adds a warning.
        const int32_t page = TextToInt(value);
        if (page >= 1 && page <= kTrendPages) {
          proc_.trends.curPage = static_cast<int16_t>(page);
        } else {
          warnings_.push_back(fmt::format("trends section: curPage {} is outside 1..{}; page 1 is current",
                                          page, kTrendPages));
          proc_.trends.curPage = 1;
        }
      }
      // procOrd: the section belongs to the processor being read, whatever it says.
      return;
    // At page level, "**" can only be the closing "endPage" line, because pages never nest.
    // pickSeries is clamped to -1..100 here and narrowed further in EndPage.
    case Level::Page:
      if (key == "**")
        EndPage();
      else if (key == "***")
        BeginTrend();
      else if (key == "pagenum")
        page_num_ = TextToInt(value), has_page_num_ = true;
      else if (key == "used")
        scratch_page_.used = ParseBool(value);
      else if (key == "allinonecheck")
        scratch_page_.allInOneCheck = ParseBool(value);
      else if (key == "pickseries")
        scratch_page_.pickSeries = static_cast<int16_t>(std::clamp(TextToInt(value), -1, 100));
      else if (key == "loadcheck")
        scratch_page_.loadCheck = ParseBool(value);
      return;
    // At trend level only "***" closes the trend. Any other unknown key, including "**", is
    // ignored until then.
    case Level::Trend:
      if (key == "***")
        EndTrend();
      else if (key == "varord")
        var_ord_ = TextToInt(value), has_var_ord_ = true;
      else if (key == "unitofmeas")
        scratch_trend_.unitOfMeas = std::string(value);
      else if (key == "comments")
        scratch_trend_.comments = std::string(value);
      else if (key == "absolutesize")
        scratch_trend_.absoluteSize = ParseBool(value);
      else if (key == "nameoftrend")
        scratch_trend_.nameOfTrend = std::string(value);
      else if (key == "color")
        scratch_trend_.color = static_cast<uint32_t>(TextToInt(value));
      else if (key == "attr")
        scratch_trend_.attr = std::string(value);
      else if (key == "k")
        scratch_trend_.k = TextToReal(value);
      else if (key == "delta")
        scratch_trend_.delta = TextToReal(value);
      else if (key == "a0")
        scratch_trend_.a0 = TextToReal(value);
      return;
  }
}

// The trend is closed before the page, because EndTrend drops the level to Page. A section that
// ends inside an open trend or page still has it stored, or skipped with a warning.
void TrendsSectionReader::Finish() {
  if (level_ == Level::Trend) EndTrend();
  if (level_ == Level::Page) EndPage();
}

void ApplyTrendsLine(TrendsSectionReader& reader, std::string_view key, std::string_view value) {
  reader.Line(key, value);
}

}  // namespace velmora
