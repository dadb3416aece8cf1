// The subcommands of velmora-tool as plain functions: each returns the exit code.
#pragma once

#include <iosfwd>
#include <string>

namespace velmora::tool {

// version: prints the version text.
int Version(std::ostream& out);

// eval TEXT: evaluates the expression; prints its value (up to 15 significant digits, "." as the
// decimal mark) and returns 0, or prints "error" on err and returns 1.
int Eval(const std::string& text, std::ostream& out, std::ostream& err);

}  // namespace velmora::tool
