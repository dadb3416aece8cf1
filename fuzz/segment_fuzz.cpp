// Fuzzes the archive segment reader: any bytes open without a crash, every frame reads (whole or for a
// few columns) or is noted as damage, and a text compressed as a segment, in whole-row frames and in
// column-grouped ones, reads back line for line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/archive_cells.h"
#include "history/archive_segment.h"

namespace {

using namespace velmora;

void ReadAll(std::string bytes) {
  SegmentReader r = SegmentReader::FromBytes(std::move(bytes));
  int64_t plain = 0;
  const int some[] = {0, 2, 5};
  for (std::size_t i = 0; i < r.frames().size(); ++i) {
    plain += static_cast<int64_t>(r.Frame(i).size());
    (void)r.Frame(i, some);
  }
  (void)r.FrameFor(0);
  if (r.damage().empty() && plain != r.plainBytes()) std::abort();
}

// The text as the segment keeps it: lines ended by CR LF.
std::string Normalised(std::string_view text) {
  std::string out;
  LineReader lines = LineReader::FromText(text);
  std::string_view line;
  bool too_long = false;
  // The header line is always there, empty when missing or too long.
  if (!lines.Next(line, too_long) || too_long) line = {};
  out += line;
  out += "\r\n";
  while (lines.Next(line, too_long)) {
    if (too_long) continue;
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  try {
    ReadAll(std::string(input));
    // Compressed in small frames of whole rows or of groups of columns, the text must come back as
    // written.
    for (const SegmentCompression how : {SegmentCompression{256, 1, 0}, SegmentCompression{1024, 1, 64}}) {
      const std::string segment = CompressSegmentBytes(input, how);
      SegmentReader r = SegmentReader::FromBytes(segment);
      if (!r.damage().empty()) std::abort();
      std::string back = r.header().line() + "\r\n";
      for (std::size_t i = 0; i < r.frames().size(); ++i) back += r.Frame(i);
      if (back != Normalised(input)) std::abort();
    }
  } catch (const ArchiveError&) {
  }
  return 0;
}
