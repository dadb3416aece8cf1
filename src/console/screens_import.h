// Pictures of the table import window, its naming dialog and its progress window.
#pragma once

#include <QDir>
#include <QStringList>

namespace velmora::console {

class ConsoleSession;

// Opens the import window of the first processor, loads the example table that lies beside the
// project (fractionator_table.xls), marks the title and first data rows and three columns as a
// person would (answering the naming dialog), and saves 30-import.png, 31-import-name.png and
// 32-import-loading.png. Returns the files written.
QStringList CaptureImportScreens(ConsoleSession& session, const QDir& dir);

}  // namespace velmora::console
