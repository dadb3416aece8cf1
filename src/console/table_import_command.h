// The table import window of a processor: opened from the tree menu's "Таблица значений переменных"
// or the processor page's button of the same name. Its closing step is posted to the engine thread.
#pragma once

#include <QObject>
#include <functional>

class QPushButton;
class QWidget;

namespace velmora::console {

struct WindowState;
class SnapshotPage;
class TableImportWindow;
class WindowMenus;

class TableImportCommand : public QObject {
  Q_OBJECT
 public:
  // Puts the button on the processor page `proc_page`; the windows open over `window`.
  TableImportCommand(QWidget& window, SnapshotPage& proc_page, const WindowMenus& menus,
                     const WindowState& state);

  // The processor page's button (the control mode box sits beside it).
  QPushButton* button() const { return button_; }

  // Opens the window of processor `proc` of application `app`; `ready` gets the window once it shows.
  void Open(int app, int proc, std::function<void(TableImportWindow*)> ready = {});

 public Q_SLOTS:
  // The menu entry: the window of the selected processor.
  void OpenSelected();

 private:
  QWidget& window_;
  const WindowState& state_;
  QPushButton* button_ = nullptr;
};

}  // namespace velmora::console
