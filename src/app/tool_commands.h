// The subcommands of velmora-tool as plain functions: each returns the exit code.
#pragma once

#include <iosfwd>
#include <string>

namespace velmora::tool {

// version: prints the version text.
int Version(std::ostream& out);

// archive export ARCHIVE OUT [--mask FILE] [--from "DATE TIME" --to "DATE TIME"]: writes what the
// console's export writes (empty mask, from and to: none). Skipped bad rows are listed on err.
int ArchiveExport(const std::string& archive, const std::string& out, const std::string& mask,
                  const std::string& from, const std::string& to, std::ostream& err);

// archive query ARCHIVE DATE TIME ATTR: prints the archive's cell of column <processor>.ATTR valid
// at that date and time, "NaN" when there is none.
int ArchiveQuery(const std::string& archive, const std::string& date, const std::string& time,
                 const std::string& attr, std::ostream& out, std::ostream& err);

}  // namespace velmora::tool
