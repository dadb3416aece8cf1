// Archive export: the period filter, mask files of column-name patterns, the pattern match and `get`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_history.h"
#include "history/archive_reader.h"
#include "history/archive_time.h"
#include "history/audit_log.h"
#include "model/history_records.h"

namespace velmora {

// A row passes when start <= its date-time <= end (whole date-times compared).
struct ExportPeriod {
  CivilSeconds start = 0;
  CivilSeconds end = 0;
  bool Passes(CivilSeconds t) const { return start <= t && t <= end; }
};

// The patterns of a mask file's text (Windows-1251): "systemtime" first, then each non-blank line
// (trailing blanks and CR dropped) prefixed with procName (UTF-8) and "." and lower-cased. There is no
// limit on the number of lines.
std::vector<std::string> MaskPatterns(LineReader& lines, std::string_view procName);
// Same, from a file. Throws ArchiveError when it cannot be read.
std::vector<std::string> ReadMaskFile(const std::filesystem::path& mask, std::string_view procName);

// Whether a lower-cased column name matches a pattern: "*" stands for the rest of one dotted
// segment; a pattern without "*" matches every name that contains it (unit1.pv1 matches the columns
// of PV1, PV10 and PV12).
bool PatternMatch(std::string_view name, std::string_view pattern);

// `get` without a mask: the header line unchanged, then every good data row that passes the period
// (all rows without one) unchanged. With a mask: the columns whose lower-cased names match a pattern,
// in header order; their header cells and the rows' cells lower-cased. The output is written beside
// and renamed, so `out` may be the archive itself. Bad rows are skipped and reported. Throws
// ArchiveError when the archive has no header or a file cannot be read or written.
//
// Over a history of several parts the header is the newest one (see ArchiveHistory::Header); rows of
// a segment with another header are written under it, their cells found by column name. Segments
// that cannot be read are named in the report's damage and the others exported.
ArchiveReadReport get(const ArchiveHistory& history, const std::filesystem::path& out,
                      const std::optional<ExportPeriod>& period);
ArchiveReadReport get(const ArchiveHistory& history, const std::vector<std::string>& patterns,
                      const std::filesystem::path& out, const std::optional<ExportPeriod>& period);
// The same for a file, or a processor's segment folder (ArchiveHistory::OfPath).
ArchiveReadReport get(const std::filesystem::path& archive, const std::filesystem::path& out,
                      const std::optional<ExportPeriod>& period);
ArchiveReadReport get(const std::filesystem::path& archive, const std::vector<std::string>& patterns,
                      const std::filesystem::path& out, const std::optional<ExportPeriod>& period);

// The console's export of a processor's history (segments and live file): with or without a mask
// file (an empty mask path means none), then the audit entry "Выгрузка архива".
ArchiveReadReport ExportArchive(const TProcArchive& a, const std::filesystem::path& mask,
                                const std::filesystem::path& out, const std::optional<ExportPeriod>& period,
                                TUserLog& log, std::string_view application);

}  // namespace velmora
