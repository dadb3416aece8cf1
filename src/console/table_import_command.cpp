// The table import window: opened from the tree menu or the processor page's button. Its closing
// step (views/table_import_close) is posted to the engine thread with the processor's identity.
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
#include "model/application_record.h"
#include "views/roles.h"
#include "views/table_import_close.h"

namespace velmora::console {
namespace {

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
    TApp* a = st.ctx.apps.find(app);
    TProcessor* p = a ? a->processors.find(proc) : nullptr;
    if (!p) return;
    TXLSImport state = OpenImport(*p);
    std::filesystem::path resolved = ResolveTableFile(*a, p->XLSfileName);
    // The closing step finds the processor by identity: one replaced meanwhile is not written.
    const std::uint64_t id = p->id.value();
    QMetaObject::invokeMethod(
        self.data(),
        [self, id, ready, state = std::move(state), resolved = std::move(resolved)]() mutable {
          if (!self) return;
          auto* window = new TableImportWindow(std::move(state), std::move(resolved), &self->window_);
          window->setAttribute(Qt::WA_DeleteOnClose);
          window->setWindowModality(Qt::ApplicationModal);
          QObject::connect(window, &TableImportWindow::closed, self,
                           [self, id](XLSSettings settings, std::vector<NewVariable> create) {
                             if (self)
                               self->state_.Post([=](Station& st, views::ConsoleView& v) {
                                 views::CloseTableImport(st, id, settings, create, v.role);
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
