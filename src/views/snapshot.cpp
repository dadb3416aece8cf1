// Row colours of the pages by mode.
#include "views/snapshot.h"

#include "model/coded_values.h"

namespace velmora::views {

Colour ModeColour(std::uint8_t mode) {
  switch (mode) {
    case kModeActive:
      return kActiveColour;
    case kModeInactive:
      return kInactiveColour;
    case kModeStandby:
      return kStandbyColour;
    default:
      return {};
  }
}

}  // namespace velmora::views
