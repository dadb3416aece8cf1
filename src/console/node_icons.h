// Icons of the tree by element kind and mode, drawn once and kept.
#pragma once

#include <QIcon>
#include <cstdint>

namespace velmora::console {

// Kind: kSelApplication, kSelProcessor, kSelVarSet or kSelEF; mode 0 Active, 1 Inactive, 2 Standby.
QIcon NodeIcon(int kind, std::uint8_t mode);

}  // namespace velmora::console
