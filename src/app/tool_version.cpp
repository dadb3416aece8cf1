// velmora-tool version.
#include <ostream>

#include "app/tool_commands.h"
#include "model/version.h"

namespace velmora::tool {

// Writes the version text and a newline, and always returns exit code 0.
int Version(std::ostream& out) {
  out << VersionText() << '\n';
  return 0;
}

}  // namespace velmora::tool
