// The trends section's place in the project file: the hooks the project file reader and writer call.
#pragma once

#include <string>
#include <vector>

#include "model/project_file.h"

namespace velmora {

// Hooks that read and write a processor's trend pages in its "trends" section. Pages and trends
// the reader skips are added to warnings when it is given.
ProjectFileHooks TrendsFileHooks(std::vector<std::string>* warnings = nullptr);

}  // namespace velmora
