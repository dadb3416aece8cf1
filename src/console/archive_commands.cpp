// The archive commands: the file choosers and the export window on the UI thread, the work on the
// engine thread with the role checked again there.
#include "console/archive_commands.h"

#include <QAction>
#include <QFileDialog>

#include "console/archive_export_dialog_widget.h"
#include "console/qt_ports.h"
#include "console/window_menus.h"
#include "console/window_state.h"
#include "views/archive_commands.h"

namespace velmora::console {

// The window is the QObject parent, so this object is deleted with it. The WindowState is only
// referenced, so it must outlive this object.
ArchiveCommands::ArchiveCommands(QWidget& window, const WindowMenus& menus, const WindowState& state)
    : QObject(&window), window_(window), state_(state) {
  connect(menus.action(MenuAction::LoadArchive), &QAction::triggered, this, &ArchiveCommands::LoadFile);
  connect(menus.action(MenuAction::ClearArchive), &QAction::triggered, this, &ArchiveCommands::Clear);
  connect(menus.action(MenuAction::ExportArchive), &QAction::triggered, this, &ArchiveCommands::Export);
}

void ArchiveCommands::LoadFile() {
  const std::uint64_t id = state_.SelectedProcessorId();
  // Id 0 means no processor is selected. The permission test here only spares the operator a
  // chooser; the posted work gets the view's role and checks it again on the engine thread.
  if (id == 0 || !views::PermissionsOf(state_.role).archiveCommands) return;
  const QString file = QFileDialog::getOpenFileName(
      &window_, QString(), QString(),
      QStringLiteral(
          "Файлы архива приложения (*.arc);;Файлы архива приложения (таблица) (*.csv);;Все файлы (*)"));
  if (file.isEmpty()) return;
  // The choice is captured by value because the lambda runs later, on the engine thread.
  const std::filesystem::path chosen(file.toStdString());
  state_.Post(
      [id, chosen](Station& st, views::ConsoleView& v) { views::LoadArchiveFile(st, id, chosen, v.role); });
}

void ArchiveCommands::Clear() {
  const std::uint64_t id = state_.SelectedProcessorId();
  if (id == 0 || !views::PermissionsOf(state_.role).archiveCommands) return;
  // The confirmation is the station's question, asked on this thread while the engine waits.
  state_.Post([id](Station& st, views::ConsoleView& v) { views::ClearProcessorArchive(st, id, v.role); });
}

void ArchiveCommands::Export() {
  const std::uint64_t id = state_.SelectedProcessorId();
  if (id == 0 || !views::PermissionsOf(state_.role).archiveCommands) return;
  ArchiveExportDialogWidget window(&window_);
  // Closing or cancelling the export window ends here, before any file chooser opens.
  if (window.exec() != QDialog::Accepted) return;
  std::optional<ExportPeriod> period;
  if (window.periodWanted()) {
    period = window.period();
    // The period is empty when its end is before its start; the operator is told, and nothing is
    // posted.
    if (!period) {
      state_.prompts->ShowMessage(QStringLiteral("Конец периода раньше его начала: архив не выгружен."));
      return;
    }
  }
  const QStringList filters = {QStringLiteral("Файл архива (*.arc)"),
                               QStringLiteral("Файл архива(таблица) (*.csv)"),
                               QStringLiteral("Все файлы (*)")};
  // The first filter is preselected, and getSaveFileName writes the operator's filter back into
  // `selected`.
  QString selected = filters.front();
  const QString file = QFileDialog::getSaveFileName(&window_, QString(), QString(),
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (file.isEmpty()) return;
  // The filter number counts from 1: the .arc filter gives 1, .csv gives 2 and "all files" gives
  // 3. A text outside the list gives indexOf -1, hence 0.
  const int filter = static_cast<int>(filters.indexOf(selected)) + 1;
  // An empty mask field gives an empty path.
  const std::filesystem::path mask(window.maskFile().toStdString());
  const std::string chosen = file.toStdString();
  state_.Post([id, mask, chosen, filter, period](Station& st, views::ConsoleView& v) {
    views::ExportProcessorArchive(st, id, mask, chosen, filter, period, v.role);
  });
}

}  // namespace velmora::console
