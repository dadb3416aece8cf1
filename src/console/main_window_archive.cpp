// The main window's archive commands: the file choosers and the export window on the UI thread,
// the work on the engine thread with the role checked again there.
#include <QFileDialog>

#include "console/archive_export_dialog_widget.h"
#include "console/main_window.h"
#include "views/archive_commands.h"

namespace velmora::console {

// Reads only the last drawn frame, never the engine. Returns 0 when no frame has come yet, nothing
// is selected, or the selected node is not a processor. The archive commands treat 0 as "nothing
// to act on".
std::uint64_t MainWindow::SelectedProcessorId() const {
  if (!frame_ || frame_->selectedNode < 0) return 0;
  const views::NodeEntry& node = frame_->nodes[static_cast<std::size_t>(frame_->selectedNode)];
  return node.kind == kSelProcessor ? node.id : 0;
}

void MainWindow::OnLoadArchiveFile() {
  const std::uint64_t id = SelectedProcessorId();
  // The role is checked here so no chooser opens for a role without archive rights. The posted
  // work gets `v.role` and checks it again on the engine thread.
  if (id == 0 || !views::PermissionsOf(role_).archiveCommands) return;
  const QString file = QFileDialog::getOpenFileName(
      this, QString(), QString(),
      QStringLiteral(
          "Файлы архива приложения (*.arc);;Файлы архива приложения (таблица) (*.csv);;Все файлы (*)"));
  if (file.isEmpty()) return;
  // The path is built here and captured by value because the lambda runs later on the engine
  // thread.
  const std::filesystem::path chosen(file.toStdString());
  Post([id, chosen](Station& st, views::ConsoleView& v) { views::LoadArchiveFile(st, id, chosen, v.role); });
}

void MainWindow::OnClearArchive() {
  const std::uint64_t id = SelectedProcessorId();
  if (id == 0 || !views::PermissionsOf(role_).archiveCommands) return;
  // The confirmation is the station's question, asked on this thread while the engine waits.
  Post([id](Station& st, views::ConsoleView& v) { views::ClearProcessorArchive(st, id, v.role); });
}

void MainWindow::OnExportArchive() {
  const std::uint64_t id = SelectedProcessorId();
  if (id == 0 || !views::PermissionsOf(role_).archiveCommands) return;
  // The export window is modal and lives on the stack. It is gone once this method returns, so
  // everything needed from it is copied out first.
  ArchiveExportDialogWidget window(this);
  if (window.exec() != QDialog::Accepted) return;
  std::optional<ExportPeriod> period;
  // When no period is wanted, `period` stays empty and is posted that way. When one is wanted but
  // the window gives none, the export stops with a message.
  if (window.periodWanted()) {
    period = window.period();
    if (!period) {
      prompts_->ShowMessage(QStringLiteral("Конец периода раньше его начала: архив не выгружен."));
      return;
    }
  }
  const QStringList filters = {QStringLiteral("Файл архива (*.arc)"),
                               QStringLiteral("Файл архива(таблица) (*.csv)"),
                               QStringLiteral("Все файлы (*)")};
  QString selected = filters.front();
  const QString file =
      QFileDialog::getSaveFileName(this, QString(), QString(), filters.join(QStringLiteral(";;")), &selected);
  if (file.isEmpty()) return;
  // The filter number is 1-based. Choosing the .csv entry gives indexOf 1, so filter 2. A selected
  // text not in the list gives -1, so 0.
  const int filter = static_cast<int>(filters.indexOf(selected)) + 1;
  const std::filesystem::path mask(window.maskFile().toStdString());
  const std::string chosen = file.toStdString();
  Post([id, mask, chosen, filter, period](Station& st, views::ConsoleView& v) {
    views::ExportProcessorArchive(st, id, mask, chosen, filter, period, v.role);
  });
}

}  // namespace velmora::console
