// The main window's menus: "О программе" on the menu bar, the structure tree's popup and the OPC
// view's "Обновить OPC". Each entry is reached by its id; which entries show and which the role may
// use follow the last frame and the role.
#pragma once

#include <QObject>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QTreeView;
class QWidget;

namespace velmora::console {

struct WindowState;

enum class MenuAction {
  About,
  SaveApplication,
  SaveApplicationAs,
  LoadApplication,
  CloseApplication,
  ViewLinks,
  ExportArchive,
  LoadArchive,
  ClearArchive,
  TableImport,
  RefreshOpc,
};

class WindowMenus : public QObject {
  Q_OBJECT
 public:
  // The tree's popup opens on `tree`, the OPC view's on `opc_page`.
  WindowMenus(QMainWindow& window, QTreeView& tree, QWidget& opc_page, const WindowState& state);

  QAction* action(MenuAction id) const;

  // Enables the entries the role may use.
  void ApplyPermissions();
  // Shows the entries that fit the last frame: the application's with one loaded, the processor's
  // with a processor selected.
  void Follow();

 private:
  QAction* Add(QMenu& menu, MenuAction id, const char* caption);

  const WindowState& state_;
  QMenu* tree_menu_ = nullptr;
  std::map<MenuAction, QAction*> actions_;
};

}  // namespace velmora::console
