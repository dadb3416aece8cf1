// Pictures of the window's pages after a run, for people to look at.
#pragma once

#include <QString>
#include <QStringList>

namespace velmora::console {

class ConsoleSession;

// Shows each page in turn and saves the window as PNG files in `folder` (created when missing):
// 01-start.png, 02-overview.png, 03-application-messages.png (the message strip open),
// 04-about.png, then the first processor's six tabs (05..10), its first variable set's two tabs in
// both parameter groups (11..14), an economic function with a Lab output on its three tabs (15..17,
// the history shown), one without (18) and the OPC view (19), in colour mode; the archive windows
// 20-archive-comparison.png and 21-archive-export.png; the in-grid editors open over their cells,
// 22-grid-dropdown.png and 23-number-editor.png; and the detail views and dialogs of
// screens_dialogs.h (40 to 54), then the import window's (30 to 32, CaptureImportScreens); the
// property page and the cell editor opened by double clicks (55, 56); a measurement whose reads fail
// (57, 58, CaptureHealthScreens); last the processor page's
// trend tab: 60-trends-absolute.png, 61-trends-relative.png (second curve highlighted),
// 62-trends-readout.png, 63-trends-page-editor.png. Returns the files written; an empty list when
// the folder cannot be made.
QStringList CaptureScreens(ConsoleSession& session, const QString& folder);

}  // namespace velmora::console
