// The main window's menus: their entries in order, the popups, and what the frame and role allow.
#include "console/window_menus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>

#include "console/about_box.h"
#include "console/qt_ports.h"
#include "console/window_state.h"
#include "model/application_record.h"
#include "views/console_view.h"
#include "views/frame_texts.h"

namespace velmora::console {

// The constructor creates every action once; later only ApplyPermissions and Follow change them.
// The WindowState is kept by reference, so it must outlive this object, which the window owns as
// its QObject parent.
WindowMenus::WindowMenus(QMainWindow& window, QTreeView& tree, QWidget& opc_page, const WindowState& state)
    : QObject(&window), state_(state) {
  QAction* about = window.menuBar()->addAction(Q(views::kAboutMenu));
  actions_[MenuAction::About] = about;
  // exec() makes the about box modal and blocks until it closes; the box lives only inside this
  // lambda.
  connect(about, &QAction::triggered, this, [&window] {
    AboutBox box(&window);
    box.exec();
  });

  // The tree's popup, in order; the separators follow the processor entries.
  tree_menu_ = new QMenu(&window);
  Add(*tree_menu_, MenuAction::SaveApplication, "Сохранить приложение");
  Add(*tree_menu_, MenuAction::SaveApplicationAs, "Сохранить приложение как");
  Add(*tree_menu_, MenuAction::LoadApplication, "Загрузить приложение");
  Add(*tree_menu_, MenuAction::CloseApplication, "Закрыть приложение");
  tree_menu_->addSeparator();
  Add(*tree_menu_, MenuAction::ViewLinks, "Просмотреть связи");
  tree_menu_->addSeparator();
  Add(*tree_menu_, MenuAction::ExportArchive, "Сохранить файл архива");
  Add(*tree_menu_, MenuAction::LoadArchive, "Загрузить файл архива");
  Add(*tree_menu_, MenuAction::ClearArchive, "Очистить архив");
  tree_menu_->addSeparator();
  Add(*tree_menu_, MenuAction::TableImport, "Таблица значений переменных");
  // Follow runs at each request, so the entries shown match the frame at the moment of the click,
  // not when the frame arrived.
  connect(&tree, &QWidget::customContextMenuRequested, this, [this, &tree](const QPoint& at) {
    Follow();
    tree_menu_->popup(tree.viewport()->mapToGlobal(at));
  });

  // "Обновить OPC": the popup of the OPC view's grids.
  opc_page.setContextMenuPolicy(Qt::CustomContextMenu);
  auto* opc_menu = new QMenu(&window);
  Add(*opc_menu, MenuAction::RefreshOpc, "Обновить OPC");
  connect(&opc_page, &QWidget::customContextMenuRequested, this,
          [this, &opc_page, opc_menu](const QPoint& at) {
            // The refresh entry's enabled state is decided from the current role each time the
            // popup opens, not by ApplyPermissions.
            action(MenuAction::RefreshOpc)->setEnabled(views::PermissionsOf(state_.role).refreshOpc);
            opc_menu->popup(opc_page.mapToGlobal(at));
          });
}

// A second Add with the same id replaces the map entry, while the earlier action stays in its
// menu.
QAction* WindowMenus::Add(QMenu& menu, MenuAction id, const char* caption) {
  QAction* a = menu.addAction(QString::fromUtf8(caption));
  actions_[id] = a;
  return a;
}

// The result is null for an id never added; ApplyPermissions and Follow dereference it unchecked,
// relying on the constructor having added each id they use.
QAction* WindowMenus::action(MenuAction id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void WindowMenus::ApplyPermissions() {
  const views::Permissions p = views::PermissionsOf(state_.role);
  action(MenuAction::LoadApplication)->setEnabled(p.loadApplication);
  action(MenuAction::CloseApplication)->setEnabled(p.closeApplication);
  action(MenuAction::SaveApplication)->setEnabled(p.saveApplication);
  // Save-as has no permission of its own; it follows the save permission.
  action(MenuAction::SaveApplicationAs)->setEnabled(p.saveApplication);
  for (MenuAction id : {MenuAction::ExportArchive, MenuAction::LoadArchive, MenuAction::ClearArchive})
    action(id)->setEnabled(p.archiveCommands);
}

void WindowMenus::Follow() {
  // Before the first frame (frame null), or with a count of 0, the application entries hide.
  const bool loaded = state_.frame && state_.frame->applicationCount > 0;
  const views::NodeEntry* node = state_.SelectedNode();
  const bool processor = node && node->kind == kSelProcessor;
  for (MenuAction id :
       {MenuAction::SaveApplication, MenuAction::SaveApplicationAs, MenuAction::CloseApplication})
    action(id)->setVisible(loaded);
  for (MenuAction id : {MenuAction::ViewLinks, MenuAction::ExportArchive, MenuAction::LoadArchive,
                        MenuAction::ClearArchive, MenuAction::TableImport})
    action(id)->setVisible(processor);
  // All separators follow the processor entries. Example: one application loaded, a non-processor
  // node selected: Save, Save as, Load and Close show; Load is never hidden here, and every
  // separator and processor entry hides.
  const auto list = tree_menu_->actions();
  for (QAction* a : list)
    if (a->isSeparator()) a->setVisible(processor);
}

}  // namespace velmora::console
