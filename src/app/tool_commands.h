// The subcommands of velmora-tool as plain functions: each returns the exit code.
#pragma once

#include <iosfwd>

namespace velmora::tool {

// version: prints the version text.
int Version(std::ostream& out);

}  // namespace velmora::tool
