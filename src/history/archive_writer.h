// The process archive writer (TProcArchive's operations): location, header, rows, structure changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "history/archive_time.h"
#include "model/format_settings.h"
#include "model/history_records.h"
#include "model/ports.h"

namespace velmora {

// Binds the archive to directory `way` and processor `proc`: procName := procName, the file is
// way/<file_stem>.arc where file_stem is procName made safe as a file name unless given.
// Nothing is read or written.
void init(TProcArchive& a, const std::filesystem::path& way, std::string_view procName, TProcessor& proc,
          std::string_view file_stem = {});

// The copy kept when the structure changes: the archive's name without ".arc", plus "_old.arc",
// in the same directory (Unit1.arc -> Unit1_old.arc).
std::filesystem::path OldCopyPath(const std::filesystem::path& archName);

// The variable numbers in archive order: CVs, MVs, DVs, POVs (any other role last), each by number.
std::vector<int> ArchiveVariableOrder(const TProcessor& proc);

// What decides the header: the element counts, each model's size and the variables' Orders in
// archive order. Equal layouts give equal headers.
std::vector<int32_t> ArchiveLayout(const TProcessor& proc);

// The header line for the current structure, in Windows-1251, without its line end.
std::string BuildHeader(const TProcArchive& a);

// One data row for the current state, written at t, in Windows-1251, without its line end.
std::string BuildRow(const TProcArchive& a, CivilSeconds t, const FormatSettings& fs = DefaultFormat());
// Same, appended to out (out is not cleared).
void AppendRow(std::string& out, const TProcArchive& a, CivilSeconds t, const FormatSettings& fs);

// Creates the file anew with only the current header; sets writed. Written beside and renamed.
void rewriteArch(TProcArchive& a);

// Compares the file's header line with the current one and migrates when they differ; a missing or
// empty file gets a new header.
void CheckHeader(TProcArchive& a);

// Rebuilds the file for the current structure, keeping its rows: the file first goes to the
// "_old.arc" copy; the new file is written beside and renamed over the archive. Each new column takes
// the cell of the old column with the same name. Names are compared exactly, after the processor
// name they start with, so the archive of a renamed processor keeps its cells.
void MigrateArchive(TProcArchive& a);

// Appends one row for the current state at `now` (local time). The row is built in memory and
// appended with one write; the header is read back only when the file is not as this writer left it.
// An archive that is not bound (no init) writes nothing. Errors raise ArchiveError, and the file
// keeps every whole row it had.
void saveParam(TProcArchive& a, TimePoint now, const FormatSettings& fs = DefaultFormat());

}  // namespace velmora
