// The tree menu's archive commands of the selected processor: load an archive file, clear the
// archive, export it. The file choosers and the export window run on the UI thread, the work on the
// engine thread with the role checked again there.
#pragma once

#include <QObject>

class QWidget;

namespace velmora::console {

struct WindowState;
class WindowMenus;

class ArchiveCommands : public QObject {
  Q_OBJECT
 public:
  // Answers the menus' archive entries; the choosers and windows open over `window`.
  ArchiveCommands(QWidget& window, const WindowMenus& menus, const WindowState& state);

 public Q_SLOTS:
  void LoadFile();
  void Clear();
  void Export();

 private:
  QWidget& window_;
  const WindowState& state_;
};

}  // namespace velmora::console
