// Saving and copying a chart's picture, and the chart menu that offers it.
#include "console/chart_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/qt_ports.h"
#include "model/file_write.h"
#include "views/chart_image.h"

namespace velmora::console {

// grab renders the widget with its children, at the widget's current size.
QImage ChartImage(QWidget* chart) { return chart->grab().toImage(); }

QString SaveChartImage(QWidget* chart, const QString& path) {
  const auto failed = [&path](const std::string& reason) {
    return Q(views::ChartImageNotSaved(path.toStdString(), reason));
  };
  // The PNG is encoded in memory first. An encoder error returns before any file is touched.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(ChartImage(chart))) return failed(writer.errorString().toStdString());
  try {
    // ReplaceFile reports a failed write as a FileWriteError, and its reason goes into the
    // message.
    ReplaceFile(std::filesystem::path(path.toStdString()),
                std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  } catch (const FileWriteError& e) {
    return failed(e.reason());
  }
  return {};
}

void SaveChartImageAs(QWidget* chart) {
  QFileDialog dialog(chart->window(), Q(views::kSaveChartImageCaption), QString(),
                     Q(views::kChartImageFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The suffix ".png" is added only when the chosen name has none.
  dialog.setDefaultSuffix(QStringLiteral("png"));
  // Cancelling, or a dialog that returns no file, writes nothing and shows no message.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString error = SaveChartImage(chart, dialog.selectedFiles().constFirst());
  if (!error.isEmpty()) QMessageBox::warning(chart->window(), Q(views::kSaveChartImageCaption), error);
}

void CopyChartImage(QWidget* chart) { QGuiApplication::clipboard()->setImage(ChartImage(chart)); }

QMenu* PopupChartImageMenu(QWidget* chart, const QPoint& global) {
  auto* menu = new QMenu(chart);
  // The menu is freed once it closes, so the caller keeps no ownership of the returned pointer
  // after that.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The save dialog opens once the menu has closed and gone, not inside its signal.
  QObject::connect(
      menu->addAction(Q(views::kSaveChartImageMenu)), &QAction::triggered, chart,
      [chart] { SaveChartImageAs(chart); }, Qt::QueuedConnection);
  QObject::connect(menu->addAction(Q(views::kCopyChartImageMenu)), &QAction::triggered, chart,
                   [chart] { CopyChartImage(chart); });
  // popup returns at once. The actions run later from the event loop.
  menu->popup(global);
  return menu;
}

}  // namespace velmora::console
