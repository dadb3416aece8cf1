// Pictures of a measurement whose reads fail: its row with icon and hint, the processor header.
#pragma once

#include <QDir>
#include <QStringList>

namespace velmora::console {

class ConsoleSession;

// After the run (its ticks over): the first CV of the first set of processor 1 is given seven failed
// reads in a row, as a server that stopped answering leaves it; then 57-read-failure-row.png (the
// set page with the hint shown under the row's first cell) and 58-read-failure-header.png (the
// processor page). The reads are good again afterwards. Returns the files written.
QStringList CaptureHealthScreens(ConsoleSession& session, const QDir& dir);

}  // namespace velmora::console
