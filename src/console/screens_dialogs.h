// Pictures of the property page, the model matrix, the model cell editor and every dialog.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::console {

class ConsoleSession;

// Saves 40-property-page.png, 41-model-matrix.png, 42..46 the cell editor on each link kind,
// 47-priority.png, 48-term.png, 49-server.png, 50-link.png, 51-watchdog-processor.png,
// 52-watchdog-mv.png and 53-opc-test.png into `folder`, from the first application's "Column"
// processor (the first processor when there is none by that name). Returns the files written.
QStringList CaptureDialogScreens(ConsoleSession& session, const QString& folder);

}  // namespace velmora::console
