// The subcommands of velmora-tool as plain functions: each returns the exit code.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::tool {

// version: prints the version text.
int Version(std::ostream& out);

// eval TEXT: evaluates the expression; prints its value (up to 15 significant digits, "." as the
// decimal mark) and returns 0, or prints "error" on err and returns 1.
int Eval(const std::string& text, std::ostream& out, std::ostream& err);

// Why FILE cannot be a project file for the tool (a directory, another extension), in the
// tool's language; empty when it may be one.
std::string ProjectFileRefusal(const std::string& file);

// check FILE.flt: reads the project (no archives, no data directory, no audit log) and prints one line
// per processor: "application/processor", then PVN, VSN, EFN, TunN, LinkN, WDNum and ServerN, separated
// by tabs. A file that cannot be read prints "FILE:LINE: message" to err and gives 1.
int Check(const std::string& file, std::ostream& out, std::ostream& err);

// roundtrip IN.flt OUT.flt: reads IN as check does and writes it to OUT with the project file writer.
int Roundtrip(const std::string& in_file, const std::string& out_file, std::ostream& err);

// run FILE.flt: loads the project as the console does and runs it (see RunHeadless).
struct RunArgs {
  std::string project;
  std::string workDir;
  long long ticks = -1;
  bool fast = false;
  bool activate = false;
  bool trace = false;
  std::string optLog;
  std::string archive = "keep";      // keep | new | cancel: the answer when an archive differs
  std::vector<long long> refreshAt;  // ticks of an OPC refresh request (and a new activation)
  std::string startAt;               // with --fast: "DATE TIME" the simulated clock starts at
  std::string stationConf;           // station settings file; empty: the user's station.conf; "none"
  // The station settings given as options, by kStationSettingKeys' order; empty: as the file has it.
  std::array<std::string, 4> settings;
};
int Run(const RunArgs& args, std::ostream& out, std::ostream& err);
// archive export ARCHIVE OUT [--mask FILE] [--from "DATE TIME" --to "DATE TIME"]: writes what the
// console's export writes (empty mask, from and to: none). Skipped bad rows are listed on err.
// ARCHIVE may be a processor's segment folder: its segments and live file are exported as one.
int ArchiveExport(const std::string& archive, const std::string& out, const std::string& mask,
                  const std::string& from, const std::string& to, std::ostream& err);

// archive query ARCHIVE DATE TIME ATTR: prints the archive's cell of column <processor>.ATTR valid
// at that date and time, "NaN" when there is none. ARCHIVE may be a processor's segment folder;
// segments that cannot be read are named on err.
int ArchiveQuery(const std::string& archive, const std::string& date, const std::string& time,
                 const std::string& attr, std::ostream& out, std::ostream& err);
// archive segments DIR|FILE: one line per segment (name, time range, rows, bytes on disk, plain /
// compressed ratio); what cannot be read goes to err and gives 1.
int ArchiveSegments(const std::string& folder_or_file, std::ostream& out, std::ostream& err);
// archive split ARCHIVE: cuts an old-style archive into daily segments (SplitArchive), compresses
// them and prints each segment's path, then the rows the live file keeps; errors go to err and give 1.
int ArchiveSplit(const std::string& archive, std::ostream& out, std::ostream& err);

// table FILE: reads a table file as the import window does and prints it: "rows<TAB>cols", then one
// line per table row with its cells separated by tabs. A missing, unreadable or unsupported file
// prints a message on err and gives 1.
int Table(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace velmora::tool
