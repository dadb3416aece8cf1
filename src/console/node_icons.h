// Icons drawn by the console: the tree's by element kind and mode, and the folding arrows.
#pragma once

#include <QColor>
#include <QIcon>
#include <cstdint>

namespace velmora::console {

// Kind: kSelApplication, kSelProcessor, kSelVarSet or kSelEF; mode 0 Active, 1 Inactive, 2 Standby.
QIcon NodeIcon(int kind, std::uint8_t mode);

// A filled triangle pointing the given way: the images that fold the tree and the message strip.
QIcon ArrowIcon(Qt::ArrowType direction, const QColor& colour);

}  // namespace velmora::console
