// Taking an archive file over: comparison with the processor (keep / new / cancel), loading another
// archive file, clearing, and the export's file name rule.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "history/archive_reader.h"
#include "history/audit_log.h"
#include "model/history_records.h"
#include "model/ports.h"

namespace velmora {

// What the comparison window shows of an archive file and of the current processor.
struct ArchiveComparison {
  std::string archivedName;  // the processor name the file's columns carry
  std::string archivedVSN;   // the last row's VSN and PVN cells ("-" when absent)
  std::string archivedPVN;
  int64_t rows = 0;            // good data rows of the file
  int64_t segmentRows = 0;     // rows of the processor's segments, when the file is its live archive
  bool rowsEstimated = false;  // a large file: rows estimated from its size and its last row
  std::string lastTime;        // the last row's date and time, "" without rows
  std::string currentName;
  int currentVSN = 0;
  int currentPVN = 0;
  ArchiveReadReport report;  // rows that are not good data rows
  bool blank = false;        // the file has no text at all

  // Whether the file holds nothing but a header, or nothing: then it is rewritten without asking.
  bool HeaderOnly() const { return blank || (rows == 0 && report.skipped == 0 && !report.missingHeader); }
};

// Reads the file once for the comparison; a file above kExactRowCountBytes only from its end (the
// last row's cells and time; the rows estimated from the size), so that a project with archives of
// months loads as fast as one with new archives. When the file is the processor's own archive, its
// segments' rows are counted too (from the compressed ones' seek tables), so the rows shown are the
// whole history's; whether the file holds only a header is still judged by the file alone. Throws
// ArchiveError when it cannot be read.
inline constexpr int64_t kExactRowCountBytes = int64_t{64} << 20;
ArchiveComparison CompareArchive(const TProcArchive& a, const std::filesystem::path& file);

// The comparison grid, 6 rows x 3 columns: the captions row ("", "Архивный процессор",
// "Текущий процессор") and the five rows "Имя процессора" .. "Последная дата записи".
std::array<std::array<std::string, 3>, 6> ComparisonGrid(const ArchiveComparison& c);
// The same as text for the operator prompt: one line per grid row, cells separated by " | ".
std::string ComparisonText(const ArchiveComparison& c);

// Compares `oldFileName` with the current processor and makes the archive the kept, replaced or
// refused one. A file with only a header (or empty) is rewritten without asking. Otherwise the prompt
// decides: Keep copies the file over the archive when it is another file and carries its rows over
// to the current structure (migration with the "_old.arc" copy, skipped when the header is already
// the current one); CreateNew leaves only the header; Cancel changes nothing and gives false.
bool checkDifferences(TProcArchive& a, const std::filesystem::path& oldFileName, OperatorPrompt& prompt);

// Whether a chosen file may be loaded as an archive: its extension is ".arc" or ".csv" (any case).
bool IsArchiveFileName(const std::filesystem::path& chosen);

// Loads another archive file into the processor's archive (the file chooser is the caller's).
// A wrong extension or a file that cannot be read gives the message "Ошибка загрузки архива!" and
// false. When taken over, logs "Загружен архив" and gives true; the caller then reloads the trends.
bool loadOldArchive(TProcArchive& a, const std::filesystem::path& chosen, OperatorPrompt& prompt,
                    Notifier& notifier, TUserLog& log, std::string_view application);

// Clears the archive after the operator's confirmation: only the header stays; logs "Создан новый
// архив". Gives whether it was cleared; the caller then reloads the trends.
bool ClearArchive(TProcArchive& a, OperatorPrompt& prompt, TUserLog& log, std::string_view application);

// The export file name for the saver's filter (1 archive, 2 table, 3 any): with filter 1 or 2 a name
// that does not end in ".arc" or ".csv" gets ".arc" or ".csv"; result -> result.arc.
std::string ExportFileName(std::string_view chosen, int filter);

}  // namespace velmora
