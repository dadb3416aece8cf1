// A chart's picture: written as PNG through a save dialog, copied to the clipboard, and the chart
// menu that offers both.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

namespace velmora::console {

// The chart as the screen shows it (read-out box included), at the widget's size.
QImage ChartImage(QWidget* chart);
// Writes the picture of `chart` as PNG to `path`, through a file beside it that replaces the old
// one only when whole, so that a failed write leaves a file already there as it was. Empty when
// written, else the message naming the path and the reason.
QString SaveChartImage(QWidget* chart, const QString& path);
// Asks for a file and writes the picture there; a failed write is told in a message box.
void SaveChartImageAs(QWidget* chart);
void CopyChartImage(QWidget* chart);
// Opens the chart menu at `global` ("Сохранить изображение…", "Копировать изображение" of `chart`);
// it deletes itself when closed.
QMenu* PopupChartImageMenu(QWidget* chart, const QPoint& global);

}  // namespace velmora::console
