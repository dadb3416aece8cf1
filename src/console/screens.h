// Pictures of the window's pages after a run, for people to look at.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::console {

class ConsoleSession;

// Shows each page in turn and saves the window as PNG files in `folder` (created when missing):
// 01-start.png, 02-overview.png, 03-application-messages.png (the message strip open) and
// 04-about.png; then the trend view of the first processor on its own: 05-trends-absolute.png,
// 06-trends-relative.png (second curve highlighted), 07-trends-readout.png, 08-trends-page-editor.png.
// Returns the files written; an empty list when the folder cannot be made.
QStringList CaptureScreens(ConsoleSession& session, const QString& folder);

}  // namespace velmora::console
