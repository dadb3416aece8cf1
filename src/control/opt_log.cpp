// The stream sink of the optimiser's run log.
#include "control/opt_log.h"

namespace velmora {

void StreamOptLog::Line(std::string_view line) {
  out_ << line << '\n';
  out_.flush();
}

}  // namespace velmora
