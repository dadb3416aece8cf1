// The table import window: opened from the tree menu or the processor page's button. Its closing
// step (the binding stored, the new variables made) is posted to the engine thread.
#include "console/table_import_command.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

#include "console/element_pages.h"
#include "console/qt_ports.h"
#include "console/snapshot_page.h"
#include "console/table_import_window.h"
#include "console/window_menus.h"
#include "console/window_state.h"
#include "history/audit_log.h"
#include "model/application_record.h"
#include "views/roles.h"

namespace velmora::console {
namespace {

// Processor `proc` of application `app` when it is still the one with that Order.
TProcessor* FindProcessor(Station& st, int app, int proc, int32_t order) {
  TApp* a = st.ctx.apps.find(app);
  TProcessor* p = a ? a->processors.find(proc) : nullptr;
  return p && (order < 0 || p->Order == order) ? p : nullptr;
}

// Where a stored file name points: a relative name is taken from the project's folder.
std::filesystem::path ResolveTableFile(const TApp& app, const std::string& name) {
  const std::filesystem::path p(name);
  if (name.empty() || p.is_absolute() || app.FilePath.empty()) return p;
  return std::filesystem::path(app.FilePath).parent_path() / p;
}

}  // namespace

TableImportCommand::TableImportCommand(QWidget& window, SnapshotPage& proc_page, const WindowMenus& menus,
                                       const WindowState& state)
    : QObject(&window), window_(window), state_(state) {
  QAction* entry = menus.action(MenuAction::TableImport);
  connect(entry, &QAction::triggered, this, &TableImportCommand::OpenSelected);
  button_ = AddTableImportButton(proc_page);
  // The button is the menu entry on the page: the same command, enabled as the entry is.
  connect(button_, &QPushButton::clicked, entry, &QAction::trigger);
  button_->setEnabled(entry->isEnabled());
  connect(entry, &QAction::changed, button_, [this, entry] { button_->setEnabled(entry->isEnabled()); });
}

void TableImportCommand::OpenSelected() {
  const views::NodeEntry* node = state_.SelectedNode();
  if (node && node->kind == kSelProcessor) Open(node->app, node->proc);
}

void TableImportCommand::Open(int app, int proc, std::function<void(TableImportWindow*)> ready) {
  QPointer<TableImportCommand> self(this);
  // The role is an access right: asked here, where the command runs, and again at the closing step.
  if (!views::PermissionsOf(state_.role).tableImport) {
    state_.prompts->ShowMessage(Q(views::kTableImportRefused));
    return;
  }
  state_.Post([self, app, proc, ready](Station& st, views::ConsoleView& v) {
    if (!views::PermissionsOf(v.role).tableImport) {
      st.notifier.Message(views::kTableImportRefused);
      return;
    }
    TProcessor* p = FindProcessor(st, app, proc, -1);
    if (!p) return;
    TXLSImport state = OpenImport(*p);
    std::filesystem::path resolved = ResolveTableFile(*st.ctx.apps.find(app), p->XLSfileName);
    const int32_t order = p->Order;
    QMetaObject::invokeMethod(
        self.data(),
        [self, app, proc, order, ready, state = std::move(state), resolved = std::move(resolved)]() mutable {
          if (!self) return;
          auto* window = new TableImportWindow(std::move(state), std::move(resolved), &self->window_);
          window->setAttribute(Qt::WA_DeleteOnClose);
          window->setWindowModality(Qt::ApplicationModal);
          QObject::connect(window, &TableImportWindow::closed, self,
                           [self, app, proc, order](XLSSettings settings, std::vector<NewVariable> create) {
                             if (self)
                               self->state_.Post([=](Station& st, views::ConsoleView& v) {
                                 if (!views::PermissionsOf(v.role).tableImport) {
                                   st.notifier.Message(views::kTableImportRefused);
                                   return;
                                 }
                                 TProcessor* p = FindProcessor(st, app, proc, order);
                                 if (!p) {
                                   st.notifier.Message("Процессор изменился: таблица значений не сохранена!");
                                   return;
                                 }
                                 const std::string old_file = p->XLSfileName;
                                 const std::string refusal = CloseImport(*p, settings, create);
                                 if (!refusal.empty()) {
                                   st.notifier.Message(refusal);
                                   return;
                                 }
                                 st.log.LogProcessorChange(log_event::ProcAttributeChange,
                                                           st.ctx.apps.find(app)->name, p->XLSfileName,
                                                           old_file, "XLSfileName", p->name);
                               });
                           });
          window->show();
          window->LoadStoredFile();
          if (ready) ready(window);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace velmora::console
